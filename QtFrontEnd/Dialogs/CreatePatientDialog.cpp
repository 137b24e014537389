#include "CreatePatientDialog.h"

#include "ComboBoxField.h"
#include "CpfLog.h"
#include "DateEditField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "PatientSave.h"
#include "SignalSoftKey.h"

#include <QDateEdit>
#include <QLineEdit>

namespace {
const QString kErrorTitle = QStringLiteral("ERROR!");
const QString kCreateFailed = QStringLiteral("Failed to create patient.");
const QString kUpdateFailed = QStringLiteral("Failed to update patient.");
} // namespace

CreatePatientDialog::CreatePatientDialog(const QString &name, const QString &owner, const QString &id,
    const QString &species, const QString &gender, const QString &neutered, const QString &rfidTag)
    : EditablePatientDialog(QStringLiteral("Create Patient"), false, false, false)
{
    patientField()->setValue(name);
    ownerField()->setValue(owner);
    idField()->setValue(id);
    rfidField()->setValue(rfidTag);
    // A text that is no choice (an empty one, say) leaves the choice empty.
    const auto choose = [](ComboBoxField *field, const QString &text) {
        field->comboBox()->setCurrentIndex(
            field->comboBox()->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    };
    choose(speciesField(), species);
    choose(genderField(), gender);
    choose(neuteredField(), neutered);
    offerAddNew();
    add(new SignalSoftKey(QStringLiteral("Create"), this, SLOT(createClicked())));
}

void CreatePatientDialog::markDuplicateFields()
{
    for (LineEditField *field : {patientField(), ownerField(), idField()}) {
        if (!field->value().isEmpty())
            field->lineEdit()->setStyleSheet(QStringLiteral("QLineEdit { color : red; }"));
    }
    if (!speciesText().isEmpty())
        speciesField()->comboBox()->setStyleSheet(QStringLiteral("QComboBox { color : red; }"));
}

QList<int> CreatePatientDialog::duplicateKeys() const
{
    QList<int> keys;
    PatientQuery existing(false, patientText(), ownerText(), idText(), speciesText(), QString(), QString());
    while (existing.next())
        keys << existing.result().idKey.toInt();
    return keys;
}

bool CreatePatientDialog::InsertPatient()
{
    // The same animal typed again with its own tag is refused as a
    // duplicate below, and the question that follows settles it.
    m_tagRefused = !tagIsFree(-1, kCreateFailed, rfidText().isEmpty() ? QList<int>() : duplicateKeys());
    if (m_tagRefused)
        return false;
    // A new animal's date left at the field's no-date is none the vet gave:
    // stored, it would make the animal born on January 1st 2000.
    PatientInsert insert(patientText(), ownerText(), idText(), speciesText(), givenBirthdateText(), rfidText(),
        genderText(), neuteredText(), weightText());
    if (insert.hasError()) {
        if (insert.nameUniqueError()) {
            markDuplicateFields();
        } else {
            CPF_LOG(ERROR, "CreatePatientDialog") << insert.error();
            // The form stays open with what the user typed.
            MessageDialog::createError(kCreateFailed, kErrorTitle);
        }
        return false;
    }
    SelectPatient(insert.idKey());
    Q_EMIT patientSelected();
    return true;
}

void CreatePatientDialog::createClicked()
{
    // An age typed with the focus still in Age, which the soft key leaves
    // where it is.
    updateBirthdate();
    if (InsertPatient()) {
        deleteLater();
        return;
    }
    if (m_tagRefused)
        return;
    // The patient the refused insert matched, found as the insert looked
    // for it; the one holding the form's tag where that is among them.
    PatientQuery existing(false, patientText(), ownerText(), idText(), speciesText(), QString(), QString());
    if (existing.hasError()) {
        CPF_LOG(ERROR, "CreatePatientDialog") << existing.error();
        return;
    }
    int found = -1;
    while (existing.next()) {
        const PatientQuery::Result row = existing.result();
        if (!PatientInsert::sameAnimal(row, patientText(), rfidText()))
            continue;
        if (found < 0)
            found = row.idKey.toInt();
        if (PatientQuery::sameTag(row.rfidTag, rfidText())) {
            found = row.idKey.toInt();
            break;
        }
    }
    if (found < 0)
        return;
    m_idKey = found;
    m_question = MessageDialog::create(MessageDialog::MSG_QUESTION, QStringLiteral("Patient Exists"),
        QStringLiteral("Update existing patient '%1'?").arg(patientText()),
        QStringList{QStringLiteral("Update"), QStringLiteral("Select"), QStringLiteral("Cancel")}, -1);
    if (m_question)
        connect(m_question, &MessageDialog::response, this, &CreatePatientDialog::decodeInsertErrorReturn);
}

void CreatePatientDialog::decodeInsertErrorReturn(int answer)
{
    if (answer != UPDATE_EXISTING && answer != SELECT_EXISTING)
        return;
    if (answer == UPDATE_EXISTING) {
        if (!tagIsFree(m_idKey, kUpdateFailed))
            return;
        PatientQuery stored(m_idKey);
        if (stored.hasError()) {
            CPF_LOG(ERROR, "CreatePatientDialog") << stored.error();
            MessageDialog::createError(kUpdateFailed, kErrorTitle);
            return;
        }
        // The form holds what the vet gave of the animal, seldom all of it
        // (the search hands over no birth date or weight): what was left
        // empty keeps the stored value, and so does the date field left at
        // the date it shows for none.
        const PatientQuery::Result row = stored.next() ? stored.result() : PatientQuery::Result();
        const auto kept = [](const QString &given, const QString &storedValue) {
            return given.isEmpty() ? storedValue : given;
        };
        const QString birthdate = kept(givenBirthdateText(), row.birthdate);
        PatientSave update(m_idKey, kept(patientText(), row.name), kept(ownerText(), row.owner), kept(idText(), row.id),
            kept(speciesText(), row.species), birthdate, kept(rfidText(), row.rfidTag), kept(genderText(), row.gender),
            kept(neuteredText(), row.neutered), kept(weightText(), row.weight));
        if (update.hasError()) {
            CPF_LOG(ERROR, "CreatePatientDialog") << update.error();
            // Choosing the patient now would pass its old values off as the
            // ones the user asked for; the form stays open to try again.
            MessageDialog::createError(kUpdateFailed, kErrorTitle);
            return;
        }
    }
    // Only a patient actually chosen closes the dialogs behind this form.
    if (SelectPatient(m_idKey))
        Q_EMIT patientSelected();
}
