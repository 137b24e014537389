#pragma once

#include "SoftKeyBar.h"

// The needle-guide menu; while it is on top the depth keys are left to it.
class GuideMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    GuideMenu();

    bool takesDepthKeys() const override { return true; }
};
