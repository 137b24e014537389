#pragma once

#include "SmartDialog.h"

// The "Users" dialog: the names of the six users and the default user.
class PresetsDialog : public SmartDialog
{
    Q_OBJECT

public:
    PresetsDialog();
};
