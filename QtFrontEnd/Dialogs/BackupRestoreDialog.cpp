#include "BackupRestoreDialog.h"

BackupRestoreDialog::BackupRestoreDialog(bool backup)
    : SmartDialog(backup ? QStringLiteral("Backup To USB") : QStringLiteral("Restore From USB")), m_backup(backup)
{
}
