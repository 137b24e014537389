#pragma once

#include "SmartDialog.h"

// The "Color Doppler Scan Settings" dialog: every parameter of colour-flow Doppler, opened
// by the "D Scan" key of its menu. Each row stores its setting when edited;
// "Back" closes the dialog. It has keys of its own, so it never mirrors the
// menu's.
class ColorDopplerScanDialog : public SmartDialog
{
    Q_OBJECT

public:
    ColorDopplerScanDialog();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
