#pragma once

#include "SmartDialog.h"

// The "USB File Storage" dialog: export, backup and clearing of stored files.
// So far only the dialog itself, which its status button in the side bar
// opens and closes.
class UsbDialog : public SmartDialog
{
    Q_OBJECT

public:
    UsbDialog();
};
