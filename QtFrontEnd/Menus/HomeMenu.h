#pragma once

#include "SoftKeyBar.h"

// The root soft-key menu of the lid-open interface.
class HomeMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    HomeMenu();

    bool acceptsHiddenSequences() const override { return true; }
    bool isScanHome() const override { return true; }
};
