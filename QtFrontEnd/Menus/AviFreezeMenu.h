#pragma once

#include "SoftKeyBar.h"

// The frame-stepping menu over a frozen recalled clip.
class AviFreezeMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    AviFreezeMenu();

    bool stepsClipFrames() const override { return true; }
};
