#pragma once

#include "SoftKey.h"
#include "SoftKeyBar.h"

#include <QByteArray>
#include <QString>

// Asks the control manager to reset the connected probe's settings, at once.
class DevRKey_Probe : public SoftKey
{
    Q_OBJECT

public:
    DevRKey_Probe();

public Q_SLOTS:
    void clicked() override;
};

// The service menu that puts parts of the unit back into their delivered
// state. The reset dialog also uses its factory reset without showing it.
class DevelopmentResetMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    DevelopmentResetMenu();

    bool helpPage(QString &topic, QString &anchor) const override;

    // Where the factory reset leaves its script, as the unit names it.
    static QString resetScriptPath();
    // The whole script: the interpreter line, an empty line and the steps.
    static QByteArray resetScript();

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void resetDatabase();
    // The factory reset: the script, linked into run level 4 with the stop
    // of the application and the splash screen, and the switch to that run
    // level, which ends in a reboot. When a step fails it stops there, says
    // so and returns false; the unit goes on running as it was.
    bool resetSystem();

private:
    // Shows and logs why the factory reset stopped, and removes the script's
    // link so that no later entry into run level 4 wipes the unit. False.
    bool refuse(const QString &text);
};
