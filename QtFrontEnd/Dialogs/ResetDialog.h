#pragma once

#include "SmartDialog.h"

#include <QPointer>
#include <QString>

class BackupRestoreDialog;

// Three levels of reset, each behind a question: the current user's preset,
// all settings, and the whole system (with a backup to USB offered first).
class ResetDialog : public SmartDialog
{
    Q_OBJECT

public:
    ResetDialog();

    QString presetName() const { return m_presetName; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void askResetUser();
    void resetUser();
    void askResetAll();
    void resetAll();
    void askResetFactoryBackup();
    void askResetFactory();
    void createBackup();
    void resetSystem();

private Q_SLOTS:
    void backupFinished();

private:
    QString m_presetName;
    QPointer<BackupRestoreDialog> m_backup;
};
