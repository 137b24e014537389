#pragma once

#include "SoftKeyBar.h"

// The menu of the training clips.
class TrainingScreen : public SoftKeyBar
{
    Q_OBJECT

public:
    TrainingScreen();
};
