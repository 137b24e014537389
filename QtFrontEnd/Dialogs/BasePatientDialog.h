#pragma once

#include "PatientQuery.h"
#include "SmartDialog.h"

class ButtonField;
class ComboBoxField;
class DateEditField;
class LineEditField;

// The form every patient dialog shows: ten fields bound to no setting,
// filled from a patient's row and read back by the dialogs that store it.
// The current patient lives only in the PATIENT_* settings; the static
// operations here choose one.
//
// A search form offers an empty first choice in each choice field (it
// matches any value), accepts typed species and adds "Clear All Fields"
// and the file-move buttons, which only the search dialog gives an action.
class BasePatientDialog : public SmartDialog
{
    Q_OBJECT

public:
    BasePatientDialog(const QString &title, bool fullScreen, bool atBottom, bool searchForm);

    // Fills the form from the patient's row. False when the query fails
    // (logged) or finds no row; the fields then stay as they were.
    bool DisplayPatient(int idKey);

    // Publishes record as the current patient; always true.
    static bool setPatientAttributes(PatientQuery::Result record);
    // Chooses the patient with this key; false when the query fails (logged)
    // or finds no row, and the current patient is then left as it was.
    static bool setPatientAttributes(int idKey);
    // Chooses the patient whose RFID tag is rfidTag (ASCII case ignored);
    // false as for the key, and when more than one patient holds the tag:
    // a tag names one animal, and which of them was read is the vet's to
    // tell.
    static bool setPatientAttributes(QString rfidTag);
    // The stored patients whose tag is rfidTag, as sameTag compares tags;
    // none for an empty tag. failed (when given) tells that the query
    // failed, which is logged and finds none.
    static QList<PatientQuery::Result> patientsWithTag(const QString &rfidTag, bool *failed = nullptr);

    bool isSearchForm() const { return m_searchForm; }
    LineEditField *patientField() const { return m_patient; }
    LineEditField *ownerField() const { return m_owner; }
    LineEditField *idField() const { return m_id; }
    ComboBoxField *speciesField() const { return m_species; }
    ButtonField *clearAllButton() const { return m_clearAll; }
    ButtonField *addFilesButton() const { return m_addFiles; }
    ButtonField *movePatientButton() const { return m_movePatient; }
    ComboBoxField *genderField() const { return m_gender; }
    ComboBoxField *neuteredField() const { return m_neutered; }
    DateEditField *birthdateField() const { return m_birthdate; }
    LineEditField *ageField() const { return m_age; }
    LineEditField *rfidField() const { return m_rfid; }
    LineEditField *weightField() const { return m_weight; }

    // The ten patient fields in the form's order.
    QList<DialogField *> patientFields() const;

    // The form's texts as the database takes them.
    QString patientText() const;
    QString ownerText() const;
    QString idText() const;
    QString speciesText() const;
    QString genderText() const;
    QString neuteredText() const;
    QString birthdateText() const;
    // The birth date as the vet gave it: empty while the date field shows
    // its no-date (January 1st 2000, where it starts), which is no date the
    // vet gave.
    QString givenBirthdateText() const;
    QString rfidText() const;
    QString weightText() const;

public Q_SLOTS:
    // Age from the birth date.
    void updateAge();
    // Birth date from the age in years the vet typed since the Age field was
    // last set. An age only shown (filled in from the date or a patient's
    // row) leaves the date alone: it is rounded to a tenth of a year, and the
    // date worked out from it would be days or weeks off.
    void updateBirthdate();
    // Chooses the patient and, when that worked, closes this dialog after the
    // current event.
    bool SelectPatient(int idKey);
    // A species was chosen (or typed, in a search form).
    virtual void speciesSelected(QString species);

protected:
    // Selects the choice whose text is text; with none, an empty text selects
    // nothing, and any other is added as a choice, so that a value that the
    // lists no longer offer is shown and stored back as it was.
    static void selectChoice(ComboBoxField *field, const QString &text);
    // Replaces the choices of field.
    static void setChoices(ComboBoxField *field, const QStringList &choices);

private:
    LineEditField *m_patient = nullptr;
    LineEditField *m_owner = nullptr;
    LineEditField *m_id = nullptr;
    ComboBoxField *m_species = nullptr;
    ButtonField *m_clearAll = nullptr;
    ButtonField *m_addFiles = nullptr;
    ButtonField *m_movePatient = nullptr;
    ComboBoxField *m_gender = nullptr;
    ComboBoxField *m_neutered = nullptr;
    DateEditField *m_birthdate = nullptr;
    LineEditField *m_age = nullptr;
    LineEditField *m_rfid = nullptr;
    LineEditField *m_weight = nullptr;
    bool m_searchForm;
    // The vet typed in Age since the field was last set.
    bool m_ageTyped = false;
};
