#include "WifiTestDialog.h"

WifiTxTestDialog::WifiTxTestDialog() : SmartDialog(QStringLiteral("WiFi TX Test"))
{
}

WifiRxTestDialog::WifiRxTestDialog() : SmartDialog(QStringLiteral("WiFi RX Test"))
{
}

BluetoothTxDialog::BluetoothTxDialog() : SmartDialog(QStringLiteral("Bluetooth TX Test"))
{
}

BluetoothRxDialog::BluetoothRxDialog() : SmartDialog(QStringLiteral("Bluetooth RX Test"))
{
}
