#pragma once

#include "SmartDialog.h"

// Tunes the selected drawing's colour and the dialogs' text weight.
// So far only the dialog itself.
class EffectsTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    EffectsTestDialog();
};
