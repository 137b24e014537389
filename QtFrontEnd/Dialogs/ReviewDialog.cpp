#include "ReviewDialog.h"

ReviewDialog::ReviewDialog() : SmartDialog(QStringLiteral("Review - Patient Search"), DialogField::OPAQUE, true, true)
{
}
