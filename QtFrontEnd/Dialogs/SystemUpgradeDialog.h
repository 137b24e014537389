#pragma once

#include "SmartDialog.h"

#include <QString>

// The "Choose Upgrade" dialog: lists the upgrade packages on the first two
// USB sticks, newest first, asks for confirmation and hands the chosen
// version to the boot side through the boot variable "upgrade", then
// reboots. The boot side installs the package.
class SystemUpgradeDialog : public SmartDialog
{
    Q_OBJECT

public:
    SystemUpgradeDialog();

    // Whether this unit may be upgraded from the front end: the boot variable
    // "canUpgrade" reads exactly "yes". An unreadable variable counts as no.
    static bool isSupported();
    // A package file name that may be offered: one entry of a stick's root
    // folder, not hidden, of letters, digits, ".", "_" and "-" only. The
    // version taken from it ends in a boot variable and, for the command
    // server, in a shell script.
    static bool isSafePackageName(const QString &fileName);
    // The folders searched, in this order (device paths).
    static QStringList upgradeDirs();

    QString chosenVersion() const { return m_version; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void selectUpgradeTarball();
    void doUpgrade();

private:
    QString m_version;
};
