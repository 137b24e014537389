#pragma once

#include "SoftKeyBar.h"

// The service menu of hardware checks: radio tests behind a warning, power,
// battery, audio, probe and keypad tests. It stays under what it opens.
class HardwareTestMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    HardwareTestMenu();

    bool doNotDelete() const override { return true; }
    bool helpPage(QString &topic, QString &anchor) const override;

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // Opens the radio tests above this menu.
    void resetWireless();
};
