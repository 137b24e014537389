#include "UsbDialog.h"

UsbDialog::UsbDialog() : SmartDialog(QStringLiteral("USB File Storage"), DialogField::OPAQUE, false, true)
{
}
