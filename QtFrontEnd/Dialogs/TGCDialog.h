#pragma once

#include "SmartDialog.h"

// The "TGC Settings" dialog: the eight time-gain-compensation sliders, TGC1
// at the top. Opened by the home menu's TGC key and, while the lid is
// closed, by the gain keys.
class TGCDialog : public SmartDialog
{
    Q_OBJECT

public:
    TGCDialog();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
