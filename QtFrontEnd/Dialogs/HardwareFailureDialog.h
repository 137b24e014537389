#pragma once

#include "SmartDialog.h"

// The notice on the first screen when the unit started without its clock
// chip: no FPGA, no scanning; the user is asked to power off and reboot.
class HardwareFailureDialog : public SmartDialog
{
    Q_OBJECT

public:
    HardwareFailureDialog();
};
