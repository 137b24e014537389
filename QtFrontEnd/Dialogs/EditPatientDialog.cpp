#include "EditPatientDialog.h"

#include "CpfLog.h"
#include "MessageDialog.h"
#include "PatientSave.h"
#include "SignalSoftKey.h"

EditPatientDialog::EditPatientDialog(int idKey)
    : EditablePatientDialog(QStringLiteral("Edit Patient"), false, false, false), m_idKey(idKey)
{
    DisplayPatient(idKey);
    offerAddNew();
    add(new SignalSoftKey(QStringLiteral("Save"), this, SLOT(save())));
}

void EditPatientDialog::save()
{
    if (!tagIsFree(m_idKey, QStringLiteral("Failed to save patient.")))
        return;
    PatientSave update(m_idKey, patientText(), ownerText(), idText(), speciesText(), birthdateText(), rfidText(),
        genderText(), neuteredText(), weightText());
    if (update.hasError()) {
        CPF_LOG(ERROR, "EditPatientDialog") << update.error();
        MessageDialog::createError(QStringLiteral("Failed to save patient."), QStringLiteral("ERROR!"));
        return;
    }
    Q_EMIT patientChanged(m_idKey);
    deleteLater();
}
