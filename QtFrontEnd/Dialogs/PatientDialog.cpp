#include "PatientDialog.h"

#include "CurrentPatient_p.h"
#include "Settings.h"

PatientDialog::PatientDialog() : BasePatientDialog(QStringLiteral("Patient Search"), true, false, true)
{
}

void PatientDialog::ClearPatient()
{
    for (const Cfg_Settings::SettingId id : CurrentPatientSettings)
        Settings::setValue(id, QString(), Ctl_MsgPayload::APPLY_NORMAL);
}
