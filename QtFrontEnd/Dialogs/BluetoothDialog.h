#pragma once

#include "SmartDialog.h"

// The "Bluetooth" page: the radio, remotes and RFID readers.
// So far only the dialog itself, which its status button in the side bar
// opens and closes.
class BluetoothDialog : public SmartDialog
{
    Q_OBJECT

public:
    BluetoothDialog();
};
