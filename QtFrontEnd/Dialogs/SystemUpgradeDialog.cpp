/*
 * Offers the upgrade packages that match this unit's model and starts the chosen one. The
 * constructor reads the model id and makes one row per package; a click leads to
 * selectUpgradeTarball(), which asks, and a yes leads to doUpgrade(), which sets the boot variable
 * and reboots. m_version carries the choice between these two steps, so doUpgrade() needs a
 * selection before it.
 */
#include "SystemUpgradeDialog.h"

#include "ButtonField.h"
#include "CommandRunner.h"
#include "DeviceRoot.h"
#include "DialogBackKey.h"
#include "MessageDialog.h"
#include "Settings.h"
#include "StaticTextField.h"
#include "SystemUpgradeButtonField.h"
#include "Veltrin.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

SystemUpgradeDialog::SystemUpgradeDialog() : SmartDialog(QStringLiteral("Choose Upgrade"))
{
    QString modelId;
    if (!Veltrin::getUBootEnv(QStringLiteral("modelId"), modelId, false)) {
        MessageDialog::createError(QStringLiteral("Model ID is not set!\n"), QStringLiteral("ERROR!"));
        // Without rows the opening key beeps and does not install the dialog.
        deleteLater();
        return;
    }

    // The model id limits the list to packages for this unit. Qt matches name filters without
    // regard to case here, so for model "ABC" a file "abc-2.1.tar" is listed too, in line with
    // versionOf().
    const QStringList filter{QStringLiteral("%1-*.tar").arg(modelId)};
    for (const QString &dir : upgradeDirs()) {
        const QDir folder(DeviceRoot::path(dir));
        // Newest first; Qt orders equal times by name.
        const QFileInfoList entries = folder.entryInfoList(filter, QDir::NoFilter, QDir::Time);
        // The time order holds within one folder: the rows of the first stick come before those of
        // the second, even if the second has newer packages.
        for (const QFileInfo &entry : entries) {
            if (!isSafePackageName(entry.fileName()))
                continue;
            auto *row = AddField(new SystemUpgradeButtonField(modelId, folder.absolutePath(), entry.fileName()));
            if (row)
                connect(row, &SystemUpgradeButtonField::clicked, this, &SystemUpgradeDialog::selectUpgradeTarball);
        }
    }

    // This also applies when packages were found but their names were refused. The hint and a
    // focused Close button then take the place of the rows.
    if (fieldCount() == 0) {
        AddField(new StaticTextField(QStringLiteral("No Upgrades Available"),
            QStringLiteral("Please insert USB Key with upgrades and restart this dialog.")));
        if (auto *close = AddField(new ButtonField(QStringList{QStringLiteral("Close")}, false))) {
            QPushButton *button = close->buttons().constFirst();
            connect(button, &QPushButton::clicked, this, &QObject::deleteLater);
            button->setFocus();
        }
    }
    if (DialogBackKey *back = backKey())
        back->setName(QStringLiteral("Cancel"));
}

// A readable variable with another value, such as "Yes" or "1", also counts as no, since the
// comparison is exact.
bool SystemUpgradeDialog::isSupported()
{
    QString value;
    // Not quiet: a unit whose boot environment cannot be read says why.
    if (!Veltrin::getUBootEnv(QStringLiteral("canUpgrade"), value, false))
        return false;
    return value == QLatin1String("yes");
}

// The first character may not be a dot, which rules out hidden files. "ABC-2.1.tar" passes;
// ".ABC-2.1.tar" and "ABC 2.1.tar" do not.
bool SystemUpgradeDialog::isSafePackageName(const QString &fileName)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return safe.match(fileName).hasMatch();
}

QStringList SystemUpgradeDialog::upgradeDirs()
{
    return {QStringLiteral("/media/sda1"), QStringLiteral("/media/sdb1")};
}

void SystemUpgradeDialog::selectUpgradeTarball()
{
    // The row is known only through sender(), so a direct call, without a row's signal, does
    // nothing.
    auto *row = qobject_cast<SystemUpgradeButtonField *>(sender());
    if (!row)
        return;
    const QString current = Settings::value(Cfg_Settings::FIRMWARE_VERSION).toString();
    // Kept before the question is asked, because doUpgrade() reads the version from here when the
    // yes arrives. After a no the value stays but starts nothing.
    m_version = row->getVersion();
    MessageDialog *question = MessageDialog::createYesNo(
        QStringLiteral("Do you want to upgrade the system from version '%1' to version '%2'?").arg(current, m_version),
        QStringLiteral("Are you sure!"));
    if (question)
        connect(question, &MessageDialog::yes, this, &SystemUpgradeDialog::doUpgrade);
}

// The variable must be stored before the reboot, as it is what tells the boot side which version
// to install. If storing fails, no reboot is requested. The dialog closes in both cases, so
// another try starts by opening it again.
void SystemUpgradeDialog::doUpgrade()
{
    // The same road as the command server's upgrade: one writer of "upgrade".
    if (!Veltrin::setUBootEnv(QStringLiteral("upgrade"), m_version)) {
        MessageDialog::createError(QStringLiteral("Failed to initiate upgrade!\n"), QStringLiteral("ERROR!"));
    } else {
        MessageDialog::create(MessageDialog::MSG_INFO, QStringLiteral("Information"),
            QStringLiteral("rebooting system..."), QStringList(), -1);
        // Its exit status does not matter: a reboot that does not come leaves
        // the message up.
        CommandRunner::run(QStringLiteral("/sbin/telinit"), {QStringLiteral("6")});
    }
    deleteLater();
}
