#pragma once

#include "SoftKeyBar.h"

// The root menu of the lid-closed interface.
class SmallUiMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    SmallUiMenu();
};
