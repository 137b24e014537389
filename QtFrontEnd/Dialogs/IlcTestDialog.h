#pragma once

#include "SmartDialog.h"

// Chooses the image chain and its arguments for the next start.
// So far only the dialog itself.
class IlcTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    IlcTestDialog();
};
