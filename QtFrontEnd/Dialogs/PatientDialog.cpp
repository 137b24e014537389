#include "PatientDialog.h"

PatientDialog::PatientDialog() : BasePatientDialog(QStringLiteral("Patient Search"))
{
}
