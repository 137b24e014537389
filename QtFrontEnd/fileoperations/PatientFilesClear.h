#pragma once

#include <QMap>
#include <QString>

// Clears one patient's stored files from the patient's folder. A folder is
// named after the patient's name alone, so patients of one name (other
// owners, other IDs) save into the same folder, and the database gives the
// key of its newest patient, once deleted, to the next patient made: a file
// goes only when the metadata record it carries names this patient by its
// key and by its name, owner and ID as they are now, and a file without a
// record only when no other patient of the database has a folder of this
// name. The folders themselves stay as the review browser, the export and
// the stick know them; a sub-folder left empty goes. Entries directly in the
// folder whose names begin with "." stay; links are removed, never followed.
class PatientFilesClear
{
public:
    // The patient whose files go, as the current patient's settings hold it.
    // directory names the folder (PATIENT_DIRECTORY).
    struct Patient {
        QString key;
        QString name;
        QString owner;
        QString id;
        QString directory;
        // A livestock workflow's session (name is the session): its files
        // are every animal's of the session, whatever the animal's ID.
        bool session = false;
    };

    struct Outcome {
        // Every removal succeeded.
        bool ok = true;
        int deleted = 0;
        // Files whose record names another patient of this patient's name
        // (another key, or, without a key, the name, owner and ID of another
        // patient of the database), and how many patients these are.
        int keptOfOthers = 0;
        int otherPatients = 0;
        // Files whose record names a patient that cannot be told from this
        // one as another of its name: one since deleted (whose key may now be
        // this patient's), this patient as it was before its owner or ID
        // changed, or a patient of another name.
        int keptOtherDetails = 0;
        // Files without a readable record, kept because another patient
        // shares the folder.
        int keptUnrecorded = 0;
    };

    // Whether a file's record (its entries) names patient: PATIENT_NAME,
    // PATIENT_OWNER and PATIENT_ID all the patient's, and PATIENT_KEY too
    // when the record holds one. A session's record holds no key nor owner
    // and names the session, with any animal's ID.
    static bool namesPatient(const QMap<QString, QString> &record, const Patient &patient);

    // Whether the patient database holds a patient other than this one
    // (another key) whose folder is this patient's. A database that cannot
    // be read answers true: files nobody can place then stay.
    static bool folderShared(const Patient &patient);

    // Clears patient's files below folder (a host path). Records are read
    // through the control manager's extract, as the review browser and the
    // export read them.
    static Outcome clear(const QString &folder, const Patient &patient, bool folderShared);
};
