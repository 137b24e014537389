#pragma once

#include "SmartDialog.h"

// Backs the internal storage up to a USB stick. finished() comes when a
// backup has ended, copied or failed; backupSucceeded() tells which.
class BackupRestoreDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit BackupRestoreDialog(bool backup);

    bool backupSucceeded() const { return m_succeeded; }
    // The copy's outcome; the last step before finished().
    void setBackupSucceeded(bool succeeded) { m_succeeded = succeeded; }

Q_SIGNALS:
    void finished();

private:
    bool m_backup;
    bool m_succeeded = false;
};
