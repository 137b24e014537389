#pragma once

#include "SoftKeyBar.h"

// The settings root menu over the home menu (options, setup, guide, upgrade, training).
class SuperMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    SuperMenu();
};
