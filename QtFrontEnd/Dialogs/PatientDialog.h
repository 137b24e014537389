#pragma once

#include "BasePatientDialog.h"

#include <QSet>

class PatientListField;
class SoftKey;

// The "Patient Search" dialog: the search form over the list of patients.
// Every keystroke in Patient, Owner or ID and every choice narrows the list;
// highlighting a row shows that patient in the form. From here patients are
// created, edited and deleted, an exam is started (the highlighted patient
// becomes current) or ended, and stored files are moved to a patient.
class PatientDialog : public BasePatientDialog
{
    Q_OBJECT

public:
    // rfidTag: a tag read that chose no patient (the road of a tag read).
    // One that no patient has is shown and searched for; one that more than
    // one stored patient holds is shown and lists those patients, whose tags
    // the vet is to tell apart. The tag a workflow took last is not taken:
    // it may be long past.
    explicit PatientDialog(const QString &rfidTag = QString());

    // Select starts the exam while this dialog is on top, unless a button
    // has the focus, which it then presses; every other key goes to the
    // dialog framework.
    bool keyPress(int key, int step) override;

    // Ends the exam: no patient is current any more. Needs no dialog.
    static void ClearPatient();

    // The key of the highlighted row. Without a row, or with a row whose key
    // is negative, "Please select a patient" is shown and the result is
    // negative (-1 without a row).
    int SelectedPatientIdKey();

    PatientListField *patientList() const { return m_list; }
    SoftKey *endExamKey() const { return m_endExamKey; }
    int createIndex() const { return m_createIndex; }
    int editIndex() const { return m_editIndex; }
    // The Patient field's text when a row was last highlighted by the user.
    QString highlightedName() const { return m_highlightedName; }

    using BasePatientDialog::SelectPatient;

    // The road by which the exam changes: it stays while the exam it
    // starts or ends gives way.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // The search runs again with the species chosen or typed.
    void speciesSelected(QString species) override;
    // Deletes the highlighted patient's row (its stored files stay); the
    // current patient's deletion ends the exam.
    void deleteHighlightedPatient();
    // Opens the edit form for the highlighted patient; false without one.
    bool EditPatient();
    // Opens the create form for a new animal, after asking to end a running
    // exam: with the owner shown and what the vet gave since the form last
    // showed a patient (typed, chosen, a tag read), nothing else of a
    // patient the search only showed.
    bool CreatePatient();
    // Makes the highlighted patient current and closes; false without one.
    bool SelectPatient();
    // Opens the create form as Create does, then ends the exam under it, so
    // that a message of the work dropped with the exam stands over the form.
    void EndExamCreatePatient();
    // Clears the current patient and closes.
    void EndExam();
    // A double-clicked row: its patient becomes current, as by Start Exam.
    void rowActivated(int idKey);
    // The highlight moved to the patient's row (-1: to none).
    void highlightedPatientChanged(int idKey);
    // A tag that was read: shown in RFID and, unless the user typed a name,
    // searched for as the name; it ends a listing of another tag's holders.
    // The tag listed, read again (the control manager's echo of the read
    // that opened this search, say), changes nothing.
    void newRfidTag(QString tag);
    // Lists the patients that match the form; while a shared tag's holders
    // are listed, those whatever the form shows. The text is not used.
    void dataChanged(QString text);
    // A patient's row was edited: the list is read again.
    void patientChanged(int idKey);
    // Empties the search fields and lists every patient (a tag's listing
    // ends).
    void clearFields();
    void patientNameChanged(QString name);
    void endExamClicked(int index);
    void deleteClicked(int index);
    // "Add Files To Patient": the unassigned files into the highlighted
    // patient's folder.
    void moveDataToPatient();
    void movePatientToPatient();

private:
    // Deletes the patient's row (its stored files stay) and takes it out of
    // the list; the current patient's deletion ends the exam.
    void deletePatient(int idKey);
    // The create form for a new animal: the owner shown, and what the vet
    // gave of the rest.
    void openCreateForm();
    // Shows the patient in the form; nothing in it is the vet's any more.
    void showPatient(int idKey);
    // The vet typed in field or chose there: a search of the form's texts.
    void searchedFor(DialogField *field);
    // field's text when the vet gave it, else empty.
    QString givenText(DialogField *field) const;

    PatientListField *m_list = nullptr;
    // The tag whose holders alone the list shows; empty: any tag.
    QString m_listedTag;
    // The fields the vet gave since the form last showed a patient: typed,
    // chosen, or filled by a tag read. A patient shown (the current one, a
    // highlighted row) is not the new animal's to take.
    QSet<const DialogField *> m_given;
    // Set while this dialog itself moves the current row, so that the move
    // is not taken as the user's highlight.
    bool m_settingCurrentRow = false;
    SoftKey *m_endExamKey = nullptr;
    int m_createIndex = -1;
    int m_editIndex = -1;
    QString m_highlightedName;
};
