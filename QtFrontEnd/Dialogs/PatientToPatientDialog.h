#pragma once

#include "SmartDialog.h"

// Shows two patients' folders side by side and moves checked stored files
// and folders from one patient to the other.
class PatientToPatientDialog : public SmartDialog
{
    Q_OBJECT

public:
    PatientToPatientDialog();

    virtual bool install(int index, bool leaveFullscreen) { return Install(index, leaveFullscreen); }
};
