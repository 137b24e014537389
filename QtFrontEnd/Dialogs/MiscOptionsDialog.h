#pragma once

#include "SmartDialog.h"

// The "Misc Options" dialog: the clinic name, the keyboard backlight
// timeout, the probe button's freeze switch and the repro workflow's
// switches. Every row stores its setting as it is edited; Back closes it.
class MiscOptionsDialog : public SmartDialog
{
    Q_OBJECT

public:
    MiscOptionsDialog();

    // Whether the unit's workflow list (comma-separated, as the control
    // manager holds it) names the repro workflow exactly.
    static bool reproSupported(const QString &workflows);

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
