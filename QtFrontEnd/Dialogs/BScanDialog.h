#pragma once

#include "SmartDialog.h"

// The "Scan Options" dialog of the live image.
class BScanDialog : public SmartDialog
{
    Q_OBJECT

public:
    BScanDialog();
};
