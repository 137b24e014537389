#pragma once

#include "SoftKeyBar.h"

// The menu of dual view: two halves, live scanning on one of them.
class DualMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    DualMenu();
};
