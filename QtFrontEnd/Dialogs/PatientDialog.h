#pragma once

#include "BasePatientDialog.h"

// The "Patient Search" dialog.
class PatientDialog : public BasePatientDialog
{
    Q_OBJECT

public:
    PatientDialog();
};
