#include "BackupRestoreDialog.h"

#include "BackupRestoreThread.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "MessageDialog.h"
#include "ProcessingDialog.h"
#include "SignalSoftKey.h"
#include "StickRecords.h"
#include "UsbDrives.h"
#include "UsbStick.h"

#include <QDir>
#include <QPointer>

#include <unistd.h>

using S = Cfg_Settings;

const char *const BackupRestoreDialog::kSourceRoot = "/tmp/backup";

namespace {
const char *const LogName = "BackupRestoreDialog";

// A partition can take long to mount (a flash file system is scanned whole).
constexpr int kMountTimeoutMs = 300000;

struct Partition {
    const char *device;
    const char *mountPoint;
    const char *type; // null: let mount find it
};

// Mounted in this order, unmounted in the reverse.
const Partition kPartitions[] = {
    {"/dev/mtdblock7", "/tmp/backup/mtd", "jffs2"},
    {"/dev/mmcblk0p1", "/tmp/backup/mmc", nullptr},
};

QString errorTitle()
{
    return QStringLiteral("ERROR!");
}

// Makes the mount points and mounts both partitions. On a failure the
// device of the partition that failed is returned in failed.
bool mountPartitions(QString &failed)
{
    for (const Partition &partition : kPartitions) {
        QDir().mkpath(DeviceRoot::path(QString::fromLatin1(partition.mountPoint)));
    }
    for (const Partition &partition : kPartitions) {
        QStringList arguments;
        if (partition.type)
            arguments << QStringLiteral("-t") << QString::fromLatin1(partition.type);
        arguments << QString::fromLatin1(partition.device) << QString::fromLatin1(partition.mountPoint);
        const CommandResult result = CommandRunner::run(QStringLiteral("mount"), arguments, kMountTimeoutMs);
        if (!result.ok()) {
            CPF_LOG(ERROR, LogName) << "mounting " << partition.device
                                    << " failed: " << QString::fromLocal8Bit(result.standardError).trimmed();
            failed = QString::fromLatin1(partition.device);
            return false;
        }
    }
    return true;
}

// Flushes the copy onto the stick, unmounts both partitions and removes
// the source root. Safe to run when only part of it was set up.
void unmountPartitions()
{
    ::sync();
    for (const Partition &partition : kPartitions)
        CommandRunner::run(QStringLiteral("umount"), {QString::fromLatin1(partition.mountPoint)}, kMountTimeoutMs);
    for (const Partition &partition : kPartitions)
        QDir().rmdir(DeviceRoot::path(QString::fromLatin1(partition.mountPoint)));
    QDir().rmdir(DeviceRoot::path(QString::fromLatin1(BackupRestoreDialog::kSourceRoot)));
}
} // namespace

BackupRestoreDialog::BackupRestoreDialog(bool backup)
    : SmartDialog(backup ? QStringLiteral("Backup To USB") : QStringLiteral("Restore From USB")), m_backup(backup)
{
    m_locationField =
        new EnumField(S::INVALID, backup ? QStringLiteral("Backup Location") : QStringLiteral("Restore Location"),
            {QStringLiteral("1"), QStringLiteral("2")});
    UsbDrivesChanged();
    AddField(m_locationField);
    connect(m_locationField, &EnumField::valueChanged, this, &BackupRestoreDialog::usbLocationChanged);
    usbLocationChanged(m_locationField->value());

    if (!m_driveAvailable) {
        // Never installed: the dialog goes with its message.
        MessageDialog *message = MessageDialog::createError(QStringLiteral("Please insert USB drive"), errorTitle());
        if (message)
            connect(message, &QObject::destroyed, this, &QObject::deleteLater);
        else
            deleteLater();
    }
    if (UsbDrives *drives = UsbDrives::instance())
        connect(drives, &UsbDrives::drivesChanged, this, &BackupRestoreDialog::UsbDrivesChanged);
    if (m_backup) {
        m_actionKey = new SignalSoftKey(QStringLiteral("Backup"), this, SLOT(backupClicked()));
        add(m_actionKey);
    }
}

BackupRestoreDialog::~BackupRestoreDialog() = default;

bool BackupRestoreDialog::Install(int index, bool leaveFullscreen)
{
    if (!m_driveAvailable)
        return false;
    return SmartDialog::Install(index, leaveFullscreen);
}

void BackupRestoreDialog::usbLocationChanged(QString name)
{
    m_driveAvailable = UsbStick::named(name).isPresent();
}

void BackupRestoreDialog::UsbDrivesChanged()
{
    m_locationField->setButtonTexts(UsbDrives::currentDriveNames(), false);
    // The choice shown may name another drive now without a change of the
    // button chosen.
    usbLocationChanged(m_locationField->value());
}

void BackupRestoreDialog::start()
{
    if (m_backup)
        backupClicked();
}

void BackupRestoreDialog::backupClicked()
{
    // The backup goes to the drive the dialog shows chosen.
    const UsbStick stick = UsbStick::named(m_locationField->value());
    m_driveAvailable = stick.isPresent();
    if (!m_driveAvailable) {
        MessageDialog::createError(QStringLiteral("Please insert USB drive"), errorTitle());
        return;
    }
    if (m_running || BackupRestoreThread::instance()->isRunning()) {
        CPF_LOG(WARN, LogName) << "a backup is already running";
        return;
    }
    m_stick = stick;
    startOperation();
}

void BackupRestoreDialog::startOperation()
{
    m_running = true;
    m_succeeded = false;
    QString failed;
    if (!mountPartitions(failed)) {
        unmountPartitions();
        MessageDialog::createError(
            QStringLiteral("Could not mount %1 for the backup. Nothing was copied.").arg(failed), errorTitle());
        backupRestoreFinished(false);
        return;
    }

    BackupRestoreThread *thread = BackupRestoreThread::instance();
    QPointer<ProcessingDialog> progress = new ProcessingDialog(0, 100, "Backing up to USB ... ", false);
    progress->Install(-1, true);
    // The progress dialog may go before the run ends (Home clears the
    // handler stack): the connection goes with it.
    connect(thread, &BackupRestoreThread::progress, progress.data(), &ProcessingDialog::updateProcessing);

    thread->setData(DeviceRoot::path(QLatin1String(kSourceRoot)), m_stick, StickRecords::backupFolder());

    // The partitions are unmounted when the run ends, whether or not this
    // dialog is still there to hear of it.
    QPointer<BackupRestoreDialog> self(this);
    connect(
        thread, &QThread::finished, thread,
        [self, progress]() {
            if (progress)
                progress->deleteLater();
            if (self) {
                self->backupRestoreFinished(true);
            } else if (QString message; !BackupRestoreThread::instance()->exitSuccessful(message)) {
                // Its dialog went before its end (a road that clears the
                // whole stack): a failure is told all the same.
                MessageDialog::createError(message, errorTitle());
            }
            unmountPartitions();
        },
        Qt::SingleShotConnection);
    thread->start(QThread::InheritPriority);
}

MenuButtonHandler::Closing BackupRestoreDialog::givesWay() const
{
    return m_running ? Closing::Stays : SmartDialog::givesWay();
}

void BackupRestoreDialog::backupRestoreFinished(bool mounted)
{
    m_running = false;
    if (mounted) {
        QString message;
        const bool success = BackupRestoreThread::instance()->exitSuccessful(message);
        if (!success)
            MessageDialog::createError(message, errorTitle());
        m_succeeded = success;
    } else {
        m_succeeded = false;
    }
    Q_EMIT finished();
    deleteLater();
}
