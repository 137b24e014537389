#pragma once

#include "EditablePatientDialog.h"

#include <QPointer>

class MessageDialog;

// The "Create Patient" form. A new patient that matches an existing one
// (name, owner, ID and species, letter case ignored) is refused: the
// matching fields turn red and the user is asked whether to update or
// select the existing patient instead. A tag that another patient holds is
// refused with an error naming that patient; nothing is stored.
class CreatePatientDialog : public EditablePatientDialog
{
    Q_OBJECT

public:
    CreatePatientDialog(const QString &name, const QString &owner, const QString &id, const QString &species,
        const QString &gender, const QString &neutered, const QString &rfidTag);

    // The patient the form works on: -1 until a refused insert found the
    // existing one.
    int idKey() const { return m_idKey; }
    // The "Patient Exists" question while it is open.
    MessageDialog *question() const { return m_question; }

    // The answers of the "Patient Exists" question, by position.
    enum ExistingAnswer { UPDATE_EXISTING = 0, SELECT_EXISTING = 1, CANCEL_CREATE = 2 };

Q_SIGNALS:
    // A patient was made current from this form.
    void patientSelected();

public Q_SLOTS:
    void createClicked();
    // Inserts the form's patient and makes it current; false when refused
    // (a duplicate, marked red; a tag of another patient, with an error
    // message) or failed (with an error message).
    bool InsertPatient();
    void decodeInsertErrorReturn(int answer);

private:
    void markDuplicateFields();
    // The patients the form's name, owner, ID and species match, as the
    // insert's duplicate test finds them.
    QList<int> duplicateKeys() const;

    int m_idKey = -1;
    // The last insert was refused over its tag: there is nothing to ask.
    bool m_tagRefused = false;
    QPointer<MessageDialog> m_question;
};
