#pragma once

#include "SoftKeyBar.h"

// The menu of B+M mode; building it switches the scanner to B+M.
class BMModeMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    BMModeMenu();
};
