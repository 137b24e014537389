#pragma once

#include "SoftKeyBar.h"

// The menu of the training clips.
class TrainingScreen : public SoftKeyBar
{
    Q_OBJECT

public:
    TrainingScreen();

    // Whether the training tree holds at least one folder of clips; files
    // alone and links do not count.
    static bool hasTrainingData();

    // A training clip records only from a recalled source.
    bool blocksRecording(bool recalledVideo) const override { return !recalledVideo; }
};
