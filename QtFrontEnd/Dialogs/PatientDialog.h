#pragma once

#include "BasePatientDialog.h"

// The "Patient Search" dialog.
class PatientDialog : public BasePatientDialog
{
    Q_OBJECT

public:
    PatientDialog();

    // Ends the exam: no patient is current any more. Needs no dialog.
    static void ClearPatient();
};
