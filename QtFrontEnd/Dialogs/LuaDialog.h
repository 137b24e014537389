#pragma once

#include "SmartDialog.h"

// Runs one of the control manager's scripts or numbered script tests.
// So far only the dialog itself.
class LuaDialog : public SmartDialog
{
    Q_OBJECT

public:
    LuaDialog();
};
