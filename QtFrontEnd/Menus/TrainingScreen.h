#pragma once

#include "SoftKeyBar.h"

// The menu of the training clips.
class TrainingScreen : public SoftKeyBar
{
    Q_OBJECT

public:
    TrainingScreen();

    // A training clip records only from a recalled source.
    bool blocksRecording(bool recalledVideo) const override { return !recalledVideo; }
};
