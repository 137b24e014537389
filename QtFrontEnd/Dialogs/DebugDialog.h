#pragma once

#include "SmartDialog.h"

// The service dialog of debug switches.
class DebugDialog : public SmartDialog
{
    Q_OBJECT

public:
    DebugDialog();
};
