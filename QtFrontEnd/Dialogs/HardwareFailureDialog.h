#pragma once

#include "SmartDialog.h"

// The notice shown at start when the system runs in hardware-failure mode:
// the user is asked to power off and reboot.
class HardwareFailureDialog : public SmartDialog
{
    Q_OBJECT

public:
    HardwareFailureDialog();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
