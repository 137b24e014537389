#include "EditPatientDialog.h"

#include "CpfLog.h"
#include "MessageDialog.h"
#include "PatientQuery.h"
#include "PatientSave.h"
#include "SaveTarget.h"
#include "Settings.h"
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
    // An age typed with the focus still in Age, which the soft key leaves
    // where it is.
    updateBirthdate();
    if (!tagIsFree(m_idKey, QStringLiteral("Failed to save patient.")))
        return;
    // A patient stored without a birth date shows the date field's no-date:
    // left there, it is still none, not January 1st 2000.
    QString birthdate = birthdateText();
    if (givenBirthdateText().isEmpty()) {
        PatientQuery stored(m_idKey);
        if (!stored.hasError() && stored.next() && stored.result().birthdate.isEmpty())
            birthdate.clear();
    }
    PatientSave update(m_idKey, patientText(), ownerText(), idText(), speciesText(), birthdate, rfidText(),
        genderText(), neuteredText(), weightText());
    if (update.hasError()) {
        CPF_LOG(ERROR, "EditPatientDialog") << update.error();
        MessageDialog::createError(QStringLiteral("Failed to save patient."), QStringLiteral("ERROR!"));
        return;
    }
    followCurrentPatient();
    Q_EMIT patientChanged(m_idKey);
    deleteLater();
}

void EditPatientDialog::followCurrentPatient()
{
    if (Settings::value(Cfg_Settings::PATIENT_KEY).toString() != QString::number(m_idKey))
        return;
    // Read back rather than taken from the form: the stored row is what the
    // next choice of it would publish (the weight in the display units, the
    // age from the stored birth date).
    PatientQuery row(m_idKey);
    if (row.hasError()) {
        CPF_LOG(ERROR, "EditPatientDialog") << row.error();
        return;
    }
    if (!row.next())
        return;
    const PatientQuery::Result record = row.result();
    // The same key chosen again: the exam goes on, and what was made in it
    // (a frozen picture, its drawings) stays. The review browser's last
    // folder stays where the patient's folder does.
    const bool sameFolder = record.name == Settings::value(Cfg_Settings::PATIENT_DIRECTORY).toString();
    SaveTarget::choosePatient(record, sameFolder);
}
