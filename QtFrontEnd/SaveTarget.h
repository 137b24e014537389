#pragma once

#include "Cfg_Settings.h"
#include "PatientQuery.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

// What the next saved image or clip belongs to: a patient of the database,
// a livestock workflow's session with the animal scanned in it, or nothing
// (the files go to "Unassigned"). The control manager writes each file's
// record from the patient settings, the save folder is PATIENT_DIRECTORY,
// the top bar shows them: so every road that changes what is scanned
// (starting and ending an exam, a session or an animal accepted, a workflow
// switched off) goes through here, and each writes the whole state, so that
// nothing of the patient or animal before stays in the next file's record.
//
// What was made in an exam (the frozen picture, its annotations and
// measurements) belongs to that exam: examEnded() tells whoever keeps it
// that the exam gave way.
class SaveTargetEvents : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // The patient, the session's animal or the session that was the target
    // gave way: to nothing (End Exam, the patient deleted, the session
    // ended) or to another. Not where nothing was the target before (a
    // picture frozen then is the next target's, the vet's road of scanning
    // first) nor where the same one is chosen again. Emitted once the new
    // target is written; exam names the one that ended as the vet knew it
    // (the patient's name, the session's animal by its ID, the session).
    void examEnded(const QString &exam);
};

// While a session is the target the records name the session as the
// patient (as its folder does), so that a PACS finds the herd by name, and
// the animal by PATIENT_ID; they carry no owner, species, birth date or
// database key, and the weight and second tag only of the animal itself.
class SaveTarget
{
public:
    // The patient settings, in the order they are written: watchers of a
    // later setting (the top bar, the save folder) may read the earlier ones.
    static constexpr std::array<Cfg_Settings::SettingId, 13> patientSettings = {
        Cfg_Settings::PATIENT_KEY,
        Cfg_Settings::PATIENT_NAME,
        Cfg_Settings::PATIENT_SPECIES,
        Cfg_Settings::PATIENT_ID,
        Cfg_Settings::PATIENT_OWNER,
        Cfg_Settings::PATIENT_GENDER,
        Cfg_Settings::PATIENT_NEUTERED,
        Cfg_Settings::PATIENT_BIRTHDATE,
        Cfg_Settings::PATIENT_AGE,
        Cfg_Settings::PATIENT_WEIGHT,
        Cfg_Settings::PATIENT_RFID_TAG,
        Cfg_Settings::PATIENT_DIRECTORY,
        Cfg_Settings::LAST_LOAD_DIR,
    };

    // An animal of a workflow's session, as its entry dialog took it.
    struct Animal {
        QString session;
        QString id;
        QString weight;
        QString secondTag;
    };

    // A patient's exam starts: record is the patient's row. Its folder is
    // named after the patient. The review browser's last folder belonged to
    // the target before, unless the patient was chosen to point that browser
    // at it (keepLastLoadDir). A session that was the target ends.
    static void choosePatient(const PatientQuery::Result &record, bool keepLastLoadDir = false);
    // The animal becomes the target within its session; a session other
    // than the current one starts anew, and its count of animals with it.
    static void chooseAnimal(const Animal &animal);
    // A session without an animal (the sheep's) becomes the target; a
    // session other than the current one starts anew.
    static void chooseSession(const QString &session);
    // Nothing is the target: no patient, no session.
    static void clear();
    // The workflow whose session may be the target goes: when a session is
    // the target, nothing is any more. A patient's exam goes on.
    static void endSession();

    // The session that is the target; empty when none is.
    static QString session();
    // The ids of the animals accepted under the current session's name
    // while the unit runs, in the order they were accepted; empty without a
    // session.
    static QStringList sessionAnimals();

    // The one sender of the target's events.
    static SaveTargetEvents *events();

private:
    // Whose exam runs: a patient of the database by its key, else a
    // session's animal (none in a sheep session) by session and tag, else a
    // patient named without a record by name, ID and owner; empty while
    // nothing is the target.
    static QStringList exam();
    // What the top bar calls the target: the patient's name, the session's
    // animal by its ID (else the session's name).
    static QString examName();
    // Writes the patient settings, then the session, its second tag and its
    // count of animals.
    static void write(const std::array<QString, 13> &patient, bool keepLastLoadDir, const QString &session,
        const QString &secondTag, int animalCount);
};
