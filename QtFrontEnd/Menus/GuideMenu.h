#pragma once

#include "SoftKeyBar.h"

#include <QPointer>

class GuideDrawing;

// The needle-guide menu: switches the guide on or off and, while it is on
// top, hands the guide the pointer and the keys so that the user can place
// it. The depth keys are left to it too.
class GuideMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    GuideMenu();
    ~GuideMenu() override;

    bool takesDepthKeys() const override { return true; }
    bool helpPage(QString &topic, QString &anchor) const override;

    // A control of live scanning, not of an exam's picture.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void on();
    void off();

private:
    QPointer<GuideDrawing> m_guide;
};
