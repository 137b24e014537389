#include "IlcTestDialog.h"

IlcTestDialog::IlcTestDialog() : SmartDialog(QStringLiteral("ILC Test"))
{
}
