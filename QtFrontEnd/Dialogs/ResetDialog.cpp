/*
 * Offers three resets, each behind a question: the current user's preset, all settings, or the
 * whole system. A button or soft key calls an ask method, whose message box is connected to the
 * method that acts. The system reset has a longer path: askResetFactoryBackup leads to
 * askResetFactory either directly or through createBackup and backupFinished, and resetSystem runs
 * after that last question. The dialog deletes itself once a reset was accepted and stays open
 * when it was refused.
 */
#include "ResetDialog.h"

#include "BackupRestoreDialog.h"
#include "ButtonField.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "DevelopmentResetMenu.h"
#include "MessageDialog.h"
#include "Settings.h"
#include "SignalSoftKey.h"

#include <QPushButton>

namespace {
using S = Cfg_Settings;

const QString kAreYouSure = QStringLiteral("Are you sure!");
const QString kWarning = QStringLiteral("WARNING!");

// The name of the current user's preset; empty for a user number that names
// no preset, so that no other setting is read as one.
QString currentPresetName()
{
    bool ok = false;
    const int user = Settings::value(S::CURRENT_USER).toString().toInt(&ok);
    // The preset ids must follow one another without gaps, for this count and for the sum below:
    // user 2 reads the setting PRESET_0 + 2.
    constexpr int presets = S::PRESET_5 - S::PRESET_0 + 1;
    if (!ok || user < 0 || user >= presets)
        return QString();
    return Settings::value(static_cast<S::SettingId>(S::PRESET_0 + user)).toString();
}
} // namespace

// The preset name is read once, here, so the button, the key, the question and the error message
// all show the same one.
ResetDialog::ResetDialog()
    : SmartDialog(QStringLiteral("Reset"), DialogField::OPAQUE, false, true), m_presetName(currentPresetName())
{
    // One row feeds both ways to start a reset: the button is connected through the member
    // pointer, the soft key through the SLOT string, so the two must name the same method.
    struct Row {
        QString text;
        QString key;
        const char *slot;
        void (ResetDialog::*handler)();
    };
    const Row rows[] = {
        {QStringLiteral("Reset User '%1'").arg(m_presetName), QStringLiteral("Reset %1").arg(m_presetName),
            SLOT(askResetUser()), &ResetDialog::askResetUser},
        {QStringLiteral("Reset All"), QStringLiteral("Reset All"), SLOT(askResetAll()), &ResetDialog::askResetAll},
        {QStringLiteral("Reset System"), QStringLiteral("Reset System"), SLOT(askResetFactoryBackup()),
            &ResetDialog::askResetFactoryBackup},
    };
    for (const Row &row : rows) {
        if (auto *button = AddField(new ButtonField(QStringList{row.text}, false), false, Qt::AlignLeft))
            connect(button->buttons().constFirst(), &QPushButton::clicked, this, row.handler);
    }
    for (const Row &row : rows)
        add(new SignalSoftKey(row.key, this, row.slot));
}

void ResetDialog::askResetUser()
{
    MessageDialog *question =
        MessageDialog::createYesNo(QStringLiteral("Really reset User '%1'?").arg(m_presetName), kAreYouSure);
    // The answer no is not connected, so it starts nothing here and the dialog stays.
    connect(question, &MessageDialog::yes, this, &ResetDialog::resetUser);
}

void ResetDialog::resetUser()
{
    const int status = Ctl_MgrIf::Instance()->resetUserSettings();
    if (status != CPF_OK) {
        // The user must not take the preset for reset when it is not.
        CPF_LOG(ERROR, "ResetDialog") << "the user reset was refused: " << status;
        MessageDialog::createError(
            QStringLiteral("Failed to reset User '%1'.").arg(m_presetName), QStringLiteral("ERROR!"));
        return;
    }
    deleteLater();
}

void ResetDialog::askResetAll()
{
    MessageDialog *question = MessageDialog::createYesNo(QStringLiteral("Really reset *all* settings?"), kAreYouSure);
    connect(question, &MessageDialog::yes, this, &ResetDialog::resetAll);
}

void ResetDialog::resetAll()
{
    cpf_trace(0, "TRACE: %s:: Starting resetAllSettings through Ctl_MgrIf.\n", "resetAll");
    const int status = Ctl_MgrIf::Instance()->resetAllSettings();
    if (status != CPF_OK)
        cpf_trace(0, "TRACE: %s:: ERROR! NOT CPF_OK!\n", "resetAll");
    // This line is written after a failure too; the error line before it tells the two cases
    // apart.
    cpf_trace(0, "TRACE: %s:: resetAllSettings done.\n", "resetAll");
    if (status != CPF_OK) {
        MessageDialog::createError(QStringLiteral("Failed to reset all settings."), QStringLiteral("ERROR!"));
        return;
    }
    deleteLater();
}

void ResetDialog::askResetFactoryBackup()
{
    const QString text =
        QStringLiteral("Resetting your system will erase all your data, including stored images and patient data.\n"
                       "Do you want to create a backup first?");
    MessageDialog *question = MessageDialog::createYesNoCancel(text, kWarning);
    // No declines the backup, not the reset: it goes on to the last question. Cancel is not
    // connected, so the reset ends there.
    connect(question, &MessageDialog::no, this, &ResetDialog::askResetFactory);
    connect(question, &MessageDialog::yes, this, &ResetDialog::createBackup);
}

void ResetDialog::createBackup()
{
    auto *backup = new BackupRestoreDialog(true);
    m_backup = backup;
    // Connected before Install, so that a finish signalled during the install is not missed.
    connect(backup, &BackupRestoreDialog::finished, this, &ResetDialog::backupFinished);
    if (!backup->Install(-1, true))
        backup->deleteLater();
}

void ResetDialog::backupFinished()
{
    // The user asked for a backup before the data goes: without one, the
    // road ends here; the backup dialog has said why.
    if (!m_backup || !m_backup->backupSucceeded()) {
        CPF_LOG(ERROR, "ResetDialog") << "the backup failed; the factory reset is not offered";
        return;
    }
    // A good backup does not start the reset by itself: the user still has to confirm the reboot,
    // as on the path without a backup.
    askResetFactory();
}

void ResetDialog::askResetFactory()
{
    const QString text = QStringLiteral("Resetting the system will stop running applications and can take several "
                                        "minutes.\nThe system will reboot upon completion.\nDo you want to continue?");
    MessageDialog *question = MessageDialog::createYesNo(text, kWarning);
    connect(question, &MessageDialog::yes, this, &ResetDialog::resetSystem);
}

void ResetDialog::resetSystem()
{
    // A local object, gone when this method returns; whether the reset started is known from the
    // return value alone.
    DevelopmentResetMenu reset;
    // A reset that could not start has said why; the dialog stays for another try.
    if (reset.resetSystem())
        deleteLater();
}
