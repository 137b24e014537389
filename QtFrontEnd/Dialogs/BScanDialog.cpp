#include "BScanDialog.h"

BScanDialog::BScanDialog() : SmartDialog(QStringLiteral("Scan Options"), DialogField::TRANSLUCENT, false, true)
{
}
