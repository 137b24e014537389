#pragma once

#include "SmartDialog.h"

#include <QDir>
#include <QString>

// The "USB File Storage" dialog: export of stored files, backup to USB,
// the restore hint, and clearing of all stored files or of the current
// patient's.
class UsbDialog : public SmartDialog
{
    Q_OBJECT

public:
    UsbDialog();

    QString patientName() const { return m_patientName; }

public Q_SLOTS:
    void Export();
    void AskClearAllInternalStorage();
    void ClearAllInternalStorage();
    void AskClearPatientInternalStorage();
    void ClearPatientInternalStorage();
    void BackupAllToUsb();
    void RestoreFromUsb();

private:
    QString m_patientName;
};

// Deletes what path names (a host path): with a trailing "/*" every entry of
// that folder whose name does not begin with "." (the folder stays),
// otherwise the file or folder itself. Links are removed, never followed.
// A failure shows "ERROR! Failed to delete files from" the path and gives
// false.
bool deleteDir(const QString &path);

// Empties the internal storage below root (a host path): "Patients" and
// "Unassigned" are emptied but stay, "lost+found" and hidden entries stay,
// every other file and folder goes. True when every removal succeeded; a
// failure does not stop the others.
bool clearInternalMem(QDir &root);
