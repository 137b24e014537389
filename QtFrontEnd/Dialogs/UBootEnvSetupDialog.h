#pragma once

#include "SmartDialog.h"

// Edits the unit's identity in the boot environment and its boot picture.
// So far only the dialog itself.
class UBootEnvSetupDialog : public SmartDialog
{
    Q_OBJECT

public:
    UBootEnvSetupDialog();
};
