#pragma once

#include "SmartDialog.h"

// The "TGC Settings" dialog of the gain sliders, opened by the gain keys
// while the lid is closed.
class TGCDialog : public SmartDialog
{
    Q_OBJECT

public:
    TGCDialog();
};
