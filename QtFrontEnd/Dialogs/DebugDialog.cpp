#include "DebugDialog.h"

DebugDialog::DebugDialog() : SmartDialog(QStringLiteral("Debug"))
{
}
