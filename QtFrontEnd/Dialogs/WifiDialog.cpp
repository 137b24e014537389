#include "WifiDialog.h"

WifiDialog::WifiDialog() : SmartDialog(QStringLiteral("Wifi"), DialogField::OPAQUE, false, true)
{
}
