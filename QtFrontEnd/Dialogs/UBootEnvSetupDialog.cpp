#include "UBootEnvSetupDialog.h"

UBootEnvSetupDialog::UBootEnvSetupDialog() : SmartDialog(QStringLiteral("U-Boot Env Setup"))
{
}
