#include "PatientToPatientDialog.h"

PatientToPatientDialog::PatientToPatientDialog()
    : SmartDialog(QStringLiteral("Patient to Patient Data Transfer"), DialogField::OPAQUE, true, true)
{
}
