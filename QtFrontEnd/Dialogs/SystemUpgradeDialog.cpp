#include "SystemUpgradeDialog.h"

#include "Veltrin.h"

SystemUpgradeDialog::SystemUpgradeDialog() : SmartDialog(QStringLiteral("Choose Upgrade"))
{
}

bool SystemUpgradeDialog::isSupported()
{
    QString value;
    // Not quiet: a unit whose boot environment cannot be read says why.
    if (!Veltrin::getUBootEnv(QStringLiteral("canUpgrade"), value, false))
        return false;
    return value == QLatin1String("yes");
}
