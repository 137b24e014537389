#pragma once

#include "SmartDialog.h"

// The "Power Doppler Scan Settings" dialog: every parameter of power Doppler, opened
// by the "D Scan" key of its menu. Each row stores its setting when edited;
// "Back" closes the dialog. It has keys of its own, so it never mirrors the
// menu's.
class PowerDopplerScanDialog : public SmartDialog
{
    Q_OBJECT

public:
    PowerDopplerScanDialog();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
