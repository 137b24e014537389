#include "BluetoothDialog.h"

BluetoothDialog::BluetoothDialog() : SmartDialog(QStringLiteral("Bluetooth"), DialogField::OPAQUE, false, true)
{
}
