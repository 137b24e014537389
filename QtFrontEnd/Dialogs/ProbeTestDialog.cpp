#include "ProbeTestDialog.h"

ProbeTestDialog::ProbeTestDialog() : SmartDialog(QStringLiteral("Probe Configuration"))
{
}
