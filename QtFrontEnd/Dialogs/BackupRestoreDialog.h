#pragma once

#include "SmartDialog.h"
#include "UsbStick.h"

#include <QString>

class EnumField;
class SignalSoftKey;

// Backs the internal storage up to a USB stick: mounts the two data
// partitions below "/tmp/backup", copies them on the process-wide
// BackupRestoreThread into "quendal.backup" on the chosen stick, and
// unmounts them again. finished() comes when a backup has ended, copied or
// failed; backupSucceeded() tells which.
//
// Only the backup direction exists: restoring is done in the maintenance
// mode.
class BackupRestoreDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit BackupRestoreDialog(bool backup);
    ~BackupRestoreDialog() override;

    // Only opens while a drive is there.
    bool Install(int index, bool leaveFullscreen) override;
    using SmartDialog::Install;

    bool backupSucceeded() const { return m_succeeded; }
    // The copy's outcome; the last step before finished().
    void setBackupSucceeded(bool succeeded) { m_succeeded = succeeded; }

    bool driveAvailable() const { return m_driveAvailable; }
    EnumField *locationField() const { return m_locationField; }

    // The source root and the partitions mounted below it (device paths).
    static const char *const kSourceRoot;

    // The progress of work under way (a save, an export, a backup) on
    // what it was started for: the work goes on.
    Closing closesWithExam() const override { return Closing::Stays; }
    // A backup stays to its end whatever opens over it, and tells its
    // result; a dialog that runs nothing yet goes like any other.
    Closing givesWay() const override;

Q_SIGNALS:
    void finished();

public Q_SLOTS:
    void usbLocationChanged(QString name);
    void UsbDrivesChanged();
    // Presses "Backup".
    void start();
    void backupClicked();

private:
    void startOperation();
    // The end of this dialog's run: its message and finished().
    void backupRestoreFinished(bool mounted);

    bool m_backup;
    bool m_succeeded = false;
    bool m_driveAvailable = false;
    bool m_running = false;
    // The drive of the run, as chosen when Backup was pressed.
    UsbStick m_stick;
    EnumField *m_locationField = nullptr;
    SignalSoftKey *m_actionKey = nullptr;
};
