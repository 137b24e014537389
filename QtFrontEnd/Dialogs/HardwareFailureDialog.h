#pragma once

#include "SmartDialog.h"

// The notice shown at start when the system runs in hardware-failure mode:
// the user is asked to power off and reboot.
class HardwareFailureDialog : public SmartDialog
{
    Q_OBJECT

public:
    HardwareFailureDialog();
};
