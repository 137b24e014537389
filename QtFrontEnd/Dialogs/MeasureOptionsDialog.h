#pragma once

#include "SmartDialog.h"

// The "Measurement Options" dialog: whether calipers stay after unfreezing,
// the quick-measure tool, the image grid, and the temperature, distance and
// weight units that measurements and patient weights are shown in.
class MeasureOptionsDialog : public SmartDialog
{
    Q_OBJECT

public:
    MeasureOptionsDialog();

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};
