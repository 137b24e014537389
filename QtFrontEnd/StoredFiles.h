#pragma once

#include <QDir>
#include <QString>

// Where stored images and clips lie: one internal root, a folder per patient
// (or the folder of files without a patient) and in it a folder per system
// start. Every path here is a device path; folders are made through the
// device root. The current patient is read from PATIENT_DIRECTORY, the start
// folder from SYSTEM_START_TIME.
class StoredFiles
{
public:
    // "/home/root/veltrin_data".
    static QString rootDir();

    // The patient folder, the unassigned folder or the root, for a base
    // folder (empty: the root). With saveFolder, or once a file was saved in
    // this run, a run without a patient uses the unassigned folder. Makes
    // "/Patients/" (not the patient's own folder) or the folder it returns.
    static QString patientDir(const QString &base, bool saveFolder);
    // The folder patientDir names, without making any.
    static QString patientFolderPath(const QString &base, bool saveFolder);
    // patientDir plus, under the same rule, the start folder; ends in "/".
    static QString saveDir(const QString &base, bool saveFolder);

    // The folder name of a patient: each "/" becomes "_", and "." or ".."
    // (names that would climb the tree) become "_". Any other name is its own
    // folder, so the folders of existing patients keep their names.
    static QString patientFolderName(const QString &patientDirectory);

    // Set each time a save is handed to the control manager; never cleared.
    static bool everSavedAFile() { return s_everSavedAFile; }
    static void setEverSavedAFile() { s_everSavedAFile = true; }

private:
    friend class SaveFileDialog;
    static bool s_everSavedAFile;
};

// Makes a folder (a device path) with all missing parents. A failure is only
// logged: it shows when the file cannot be written.
void MakeDir(const QDir &dir);
