#pragma once

#include "SoftKeyBar.h"

// The frame-stepping menu over a frozen recalled clip. Closing it, by any
// road, lets the clip play on.
class AviFreezeMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    AviFreezeMenu();
    ~AviFreezeMenu() override;

    bool stepsClipFrames() const override { return true; }

public Q_SLOTS:
    void back();
    void forward();
    void next();
};
