#pragma once

#include "SoftKeyBar.h"

// The menu of the six users; a key makes its user current.
class UserSelectionMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    UserSelectionMenu();
};
