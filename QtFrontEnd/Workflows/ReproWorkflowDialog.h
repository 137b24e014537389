#pragma once

#include "SmartDialog.h"

// The entry dialog of the reproduction workflow, one animal at a time.
class ReproWorkflowDialog : public SmartDialog
{
    Q_OBJECT

public:
    ReproWorkflowDialog();

    // It marks with the caliper key itself.
    bool takesCaliperKey() const override { return true; }
};
