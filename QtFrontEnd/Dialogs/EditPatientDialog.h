#pragma once

#include "EditablePatientDialog.h"

// The "Edit Patient" form: one patient's row, stored back by Save. A tag
// that another patient holds is refused with an error naming that patient.
// When the row is the current patient's, its exam goes on with the row as
// saved: what the next file records and the top bar shows follow the
// correction.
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
    // The current patient is this row: it is chosen again as stored.
    void followCurrentPatient();

    int m_idKey;
};
