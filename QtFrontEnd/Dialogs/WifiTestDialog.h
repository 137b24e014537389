#pragma once

#include "SmartDialog.h"

// Transmit test of the WiFi radio.
// So far only the dialog itself.
class WifiTxTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    WifiTxTestDialog();
};

// Receive test of the WiFi radio.
// So far only the dialog itself.
class WifiRxTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    WifiRxTestDialog();
};

// Transmit test of the Bluetooth radio.
// So far only the dialog itself.
class BluetoothTxDialog : public SmartDialog
{
    Q_OBJECT

public:
    BluetoothTxDialog();
};

// Receive test of the Bluetooth radio.
// So far only the dialog itself.
class BluetoothRxDialog : public SmartDialog
{
    Q_OBJECT

public:
    BluetoothRxDialog();
};
