#pragma once

#include "PatientFilesClear.h"
#include "SmartDialog.h"

#include <QDir>
#include <QString>

// The "USB File Storage" dialog: export of stored files, backup to USB,
// the restore hint, and clearing of all stored files or of the current
// patient's. The patient's clearing acts on the patient the dialog was
// opened for, whom its button and its question name, never on one made
// current since; the dialog goes with that patient's exam, and its question,
// where it still stands, still names and clears that patient.
class UsbDialog : public SmartDialog
{
    Q_OBJECT

public:
    UsbDialog();

    QString patientName() const { return m_target.patient.name; }

    // The patient whose files the clearing deletes, as the patient settings
    // held it when the dialog opened, and that patient's folder (a device
    // path; the unassigned folder without a patient).
    struct ClearTarget {
        PatientFilesClear::Patient patient;
        QString folder;
    };
    // Deletes target's files: nothing when that patient is no longer in the
    // database as the dialog named it. Every outcome is shown.
    static void clearPatientFiles(const ClearTarget &target);

public Q_SLOTS:
    void Export();
    void AskClearAllInternalStorage();
    void ClearAllInternalStorage();
    void AskClearPatientInternalStorage();
    void ClearPatientInternalStorage();
    void BackupAllToUsb();
    void RestoreFromUsb();

private:
    ClearTarget m_target;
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
