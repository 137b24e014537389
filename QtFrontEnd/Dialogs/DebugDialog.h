#pragma once

#include "SmartDialog.h"

// The home menu's debug switches: the script dialog, the power status and a
// restart of the control manager's script engine. It keeps the keys of the
// menu it was opened from.
class DebugDialog : public SmartDialog
{
    Q_OBJECT

public:
    DebugDialog();
    ~DebugDialog() override;

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void showLuaDialog();
    void showPowerDialog();
    void restartLua();
};
