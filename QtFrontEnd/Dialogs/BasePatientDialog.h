#pragma once

#include "PatientQuery.h"
#include "SmartDialog.h"

// The base of the patient dialogs. The current patient lives only in the
// PATIENT_* settings; the static operations here choose one.
class BasePatientDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit BasePatientDialog(const QString &title);

    // Publishes record as the current patient; always true.
    static bool setPatientAttributes(PatientQuery::Result record);
    // Chooses the patient with this key; false when the query fails (logged)
    // or finds no row, and the current patient is then left as it was.
    static bool setPatientAttributes(int idKey);
    // Chooses the first patient whose RFID tag is rfidTag (ASCII case
    // ignored); false as for the key.
    static bool setPatientAttributes(QString rfidTag);

public Q_SLOTS:
    // Chooses the patient and, when that worked, closes this dialog after the
    // current event.
    bool SelectPatient(int idKey);
};
