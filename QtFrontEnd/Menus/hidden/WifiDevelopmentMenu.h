#pragma once

#include "SoftKeyBar.h"

// The four radio tests of the WiFi and Bluetooth chip. Bluetooth is switched
// off on every entry, and nothing here switches it on again.
class WifiDevelopmentMenu : public SoftKeyBar
{
public:
    WifiDevelopmentMenu();

    bool helpPage(QString &topic, QString &anchor) const override;

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }
};
