#pragma once

#include "EditablePatientDialog.h"

// The "Edit Patient" form: one patient's row, stored back by Save. A tag
// that another patient holds is refused with an error naming that patient.
// The current patient's settings are not rewritten.
class EditPatientDialog : public EditablePatientDialog
{
    Q_OBJECT

public:
    explicit EditPatientDialog(int idKey);

    int idKey() const { return m_idKey; }

Q_SIGNALS:
    // The patient's row was stored.
    void patientChanged(int idKey);

public Q_SLOTS:
    // Stores the form and closes it; a refused tag or a failed update is
    // shown and the form stays open with the user's values.
    void save();

private:
    int m_idKey;
};
