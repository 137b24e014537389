#include "PatientDialog.h"

#include "AddToPatientDialog.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "CpfLog.h"
#include "CreatePatientDialog.h"
#include "DateEditField.h"
#include "EditPatientDialog.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "NavigableTreeView.h"
#include "PatientDelete.h"
#include "PatientListField.h"
#include "PatientQuery.h"
#include "PatientToPatientDialog.h"
#include "SaveFileDialog.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "StoredFiles.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {
using S = Cfg_Settings;

const QString kError = QStringLiteral("ERROR!");
const QString kExamInProgress = QStringLiteral("An exam is in progress. End current exam?");
const QString kEndExamTitle = QStringLiteral("End Exam?");

// The current patient's key; -1 when no patient is current.
int currentPatientKey()
{
    bool valid = false;
    const int key = Settings::value(S::PATIENT_KEY).toString().toInt(&valid);
    return valid ? key : -1;
}

bool examInProgress()
{
    return !Settings::value(S::PATIENT_NAME).toString().isEmpty();
}

// The outcome of installing dialog. The bar disposes of a dialog it refuses
// as a duplicate, but not of one it refuses over a frozen full-screen image:
// a refused dialog is deleted here (its destructor takes it off the bar and
// drops a pending disposal).
bool disposeIfRefused(SmartDialog *dialog, bool installed)
{
    if (!installed)
        delete dialog;
    return installed;
}
} // namespace

PatientDialog::PatientDialog(const QString &rfidTag)
    : BasePatientDialog(QStringLiteral("Patient Search"), true, false, true)
{
    // These only show the highlighted patient: the search does not use them.
    for (DialogField *field : QList<DialogField *>{birthdateField(), ageField(), rfidField(), weightField()}) {
        if (field)
            field->setEnabled(false);
    }

    // The list takes the whole width of the window on every screen size.
    m_list = AddField(new PatientListField, false, Qt::Alignment());
    if (m_list) {
        connect(m_list, &PatientListField::rowActivated, this, &PatientDialog::rowActivated);
        connect(m_list, &PatientListField::currentKeyChanged, this, &PatientDialog::highlightedPatientChanged);
    }
    for (LineEditField *field : {patientField(), ownerField(), idField()}) {
        if (field)
            connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, field] { searchedFor(field); });
    }
    for (ComboBoxField *field : {genderField(), neuteredField()}) {
        if (field)
            connect(field->comboBox(), &QComboBox::textActivated, this, [this, field] { searchedFor(field); });
    }
    // A species typed is the vet's before it is chosen (which searches).
    if (ComboBoxField *species = speciesField(); species && species->comboBox()->lineEdit())
        connect(species->comboBox()->lineEdit(), &QLineEdit::textEdited, this,
            [this, species] { m_given.insert(species); });
    if (ButtonField *button = clearAllButton())
        connect(button->buttons().first(), &QPushButton::clicked, this, &PatientDialog::clearFields);
    if (ButtonField *button = addFilesButton())
        connect(button->buttons().first(), &QPushButton::clicked, this, &PatientDialog::moveDataToPatient);
    if (ButtonField *button = movePatientButton())
        connect(button->buttons().first(), &QPushButton::clicked, this, &PatientDialog::movePatientToPatient);

    // Only tags read from now on: the setting keeps the last tag a workflow
    // took, which would narrow the search to an animal long gone.
    Settings::monitor(S::NEW_RFID_TAG, this, SLOT(newRfidTag(QString)), false);

    // A tag that stored patients share: they are listed, whoever is current,
    // so that the vet tells which animal was read.
    if (patientsWithTag(rfidTag).size() > 1)
        m_listedTag = rfidTag;
    const QString currentKey = Settings::value(S::PATIENT_KEY).toString();
    if (currentKey.isEmpty() || !m_listedTag.isEmpty()) {
        if (ComboBoxField *species = speciesField())
            species->comboBox()->setCurrentIndex(0);
        if (m_list && currentKey.isEmpty())
            m_list->view()->setSelectionMode(QAbstractItemView::MultiSelection);
    } else {
        // The search then lists the patients like the current one, its row
        // highlighted.
        showPatient(currentKey.toInt());
    }
    if (LineEditField *rfid = rfidField(); rfid && !m_listedTag.isEmpty()) {
        rfid->setValue(m_listedTag);
        m_given.insert(rfid);
    }
    dataChanged(QString());
    if (!rfidTag.isEmpty() && m_listedTag.isEmpty())
        newRfidTag(rfidTag);

    add(new SignalSoftKey(QStringLiteral("Start Exam"), this, SLOT(SelectPatient())));
    m_endExamKey = add(new SignalSoftKey(QStringLiteral("End Exam"), this, SLOT(endExamClicked(int))));
    Settings::monitor(S::PATIENT_NAME, this, SLOT(patientNameChanged(QString)), true);
    m_createIndex = add(new SignalSoftKey(QStringLiteral("Create"), this, SLOT(CreatePatient())))->getIndex();
    m_editIndex = add(new SignalSoftKey(QStringLiteral("Edit"), this, SLOT(EditPatient())))->getIndex();
    add(new SignalSoftKey(QStringLiteral("Delete"), this, SLOT(deleteClicked(int))));
}

bool PatientDialog::keyPress(int key, int step)
{
    if (key == KeyContainer::Key_Select && ButtonBar::Instance()->ActiveHandler() == this) {
        // The keypad reaches "Clear All Fields" and the file-move buttons
        // only by focusing them: Select presses the focused button.
        MyDialog *window = dialogWindow();
        if (auto *button = window ? qobject_cast<QPushButton *>(window->focusWidget()) : nullptr) {
            button->click();
            return true;
        }
        SelectPatient();
        return true;
    }
    return BasePatientDialog::keyPress(key, step);
}

void PatientDialog::ClearPatient()
{
    // Ends a workflow's session as well: End Exam is the way out of either.
    SaveTarget::clear();
}

int PatientDialog::SelectedPatientIdKey()
{
    const int key = m_list ? m_list->currentKey() : -1;
    if (key < 0)
        MessageDialog::createError(QStringLiteral("Please select a patient"), kError);
    return key;
}

void PatientDialog::speciesSelected(QString)
{
    searchedFor(speciesField());
}

void PatientDialog::searchedFor(DialogField *field)
{
    m_given.insert(field);
    // The vet looks for something else than the tag's holders.
    m_listedTag.clear();
    dataChanged(QString());
}

void PatientDialog::showPatient(int idKey)
{
    DisplayPatient(idKey);
    m_given.clear();
}

QString PatientDialog::givenText(DialogField *field) const
{
    return field && m_given.contains(field) ? field->value() : QString();
}

void PatientDialog::dataChanged(QString)
{
    if (!m_list)
        return;
    // A tag that patients share lists them all, whatever the form shows (a
    // highlighted holder, an edited one): the vet tells which was read.
    if (m_listedTag.isEmpty())
        m_list->search(
            {true, patientText(), ownerText(), idText(), speciesText(), genderText(), neuteredText(), QString()});
    else
        m_list->search({true, {}, {}, {}, {}, {}, {}, m_listedTag});
    const int currentKey = currentPatientKey();
    if (currentKey >= 0) {
        m_settingCurrentRow = true;
        m_list->setCurrentKey(currentKey);
        m_settingCurrentRow = false;
    }
}

void PatientDialog::highlightedPatientChanged(int idKey)
{
    const bool byUser = idKey >= 0 && !m_settingCurrentRow;
    if (byUser) {
        showPatient(idKey);
        m_highlightedName = patientText();
    }
    refresh();
    if (ButtonField *button = addFilesButton())
        button->setEnabled(byUser);
}

bool PatientDialog::SelectPatient()
{
    const int key = SelectedPatientIdKey();
    if (key < 0) {
        if (ButtonField *button = addFilesButton())
            button->setEnabled(false);
        return false;
    }
    if (ButtonField *button = addFilesButton())
        button->setEnabled(true);
    return BasePatientDialog::SelectPatient(key);
}

void PatientDialog::rowActivated(int)
{
    SelectPatient();
}

void PatientDialog::patientNameChanged(QString name)
{
    // End Exam has something to end only while a patient is current.
    if (m_endExamKey)
        m_endExamKey->setEnabled(!name.isEmpty(), true);
}

void PatientDialog::endExamClicked(int index)
{
    MessageDialog *question = MessageDialog::createYesNo(kExamInProgress, index, kEndExamTitle);
    connect(question, &MessageDialog::yes, this, &PatientDialog::EndExam);
}

void PatientDialog::EndExam()
{
    ClearPatient();
    deleteLater();
}

bool PatientDialog::CreatePatient()
{
    if (examInProgress()) {
        MessageDialog *question = MessageDialog::createYesNo(kExamInProgress, m_createIndex, kEndExamTitle);
        connect(question, &MessageDialog::yes, this, &PatientDialog::EndExamCreatePatient);
        return true;
    }
    openCreateForm();
    return true;
}

void PatientDialog::openCreateForm()
{
    // The form serves the next animal, of the same owner maybe. Of a
    // patient the search only showed it takes the owner alone: that one's
    // name and ID stored with the new animal would file its pictures under
    // that patient, and its tag, species and sex are that animal's.
    auto *form = new CreatePatientDialog(givenText(patientField()), ownerText(), givenText(idField()),
        givenText(speciesField()), givenText(genderField()), givenText(neuteredField()), givenText(rfidField()));
    connect(form, &CreatePatientDialog::patientSelected, this, &QObject::deleteLater);
    disposeIfRefused(form, form->Install(m_createIndex, true));
}

void PatientDialog::EndExamCreatePatient()
{
    // The form first, its values taken from the search as it stands: the
    // exam's end then puts a message of the work dropped with it (a clip
    // being recorded) on top of the form, where the vet looks. The form
    // stays when the exam ends.
    openCreateForm();
    ClearPatient();
}

bool PatientDialog::EditPatient()
{
    const int key = SelectedPatientIdKey();
    if (key < 0)
        return false;
    auto *form = new EditPatientDialog(key);
    connect(form, &EditPatientDialog::patientChanged, this, &PatientDialog::patientChanged);
    return disposeIfRefused(form, form->Install(m_editIndex, true));
}

void PatientDialog::patientChanged(int)
{
    dataChanged(QString());
}

void PatientDialog::deleteClicked(int)
{
    const QModelIndex row = m_list ? m_list->view()->currentIndex() : QModelIndex();
    if (!row.isValid())
        return;
    const int key = m_list->model()->idKey(row.row());
    const QString name = row.siblingAtColumn(PatientListModel::NameColumn).data().toString();
    MessageDialog *question = MessageDialog::createYesNo(
        QStringLiteral("Really Delete Patient '%1'?").arg(name), -1, QStringLiteral("Are you sure!"));
    // Yes deletes the patient the question named: a tag read meanwhile
    // searches again, and the highlight may then rest on another patient.
    connect(question, &MessageDialog::yes, this, [this, key] { deletePatient(key); });
}

void PatientDialog::deleteHighlightedPatient()
{
    const int key = m_list ? m_list->currentKey() : -1;
    if (key >= 0)
        deletePatient(key);
}

void PatientDialog::deletePatient(int key)
{
    PatientDelete remove(key);
    if (remove.hasError()) {
        CPF_LOG(ERROR, "PatientDialog") << remove.error();
        // The patient is still there: its row stays, and so does its exam.
        return;
    }
    if (m_list)
        m_list->model()->removeKey(key);
    if (key == currentPatientKey()) {
        ClearPatient();
        clearFields();
    }
}

void PatientDialog::clearFields()
{
    m_listedTag.clear();
    m_given.clear();
    for (LineEditField *field : {patientField(), ownerField(), idField()}) {
        if (field)
            field->setValue(QString());
    }
    // The empty text is each choice's first item in a search form.
    for (ComboBoxField *field : {speciesField(), genderField(), neuteredField()}) {
        if (field)
            field->comboBox()->setCurrentIndex(field->comboBox()->findText(QString()));
    }
    // January 1st 2000: the date field's way of showing no date.
    if (DateEditField *birthdate = birthdateField())
        birthdate->setValue(QStringLiteral("1/1/0"));
    for (LineEditField *field : {ageField(), rfidField(), weightField()}) {
        if (field)
            field->setValue(QString());
    }
    dataChanged(QString());
}

void PatientDialog::newRfidTag(QString tag)
{
    LineEditField *patient = patientField();
    LineEditField *rfid = rfidField();
    if (!patient || !rfid)
        return;
    // The shared tag listed, once more: its holders stay listed.
    if (!m_listedTag.isEmpty() && PatientQuery::sameTag(tag, m_listedTag))
        return;
    // A name the user typed stays; a name that was only the previous tag
    // makes way for the new one. The tag is the next animal's.
    const bool patientWasTag = patient->value() == rfid->value();
    const bool wasListing = !m_listedTag.isEmpty();
    m_listedTag.clear();
    rfid->setValue(tag);
    m_given.insert(rfid);
    if (patient->value().isEmpty() || patientWasTag) {
        patient->setValue(tag);
        m_given.insert(patient);
        dataChanged(tag);
    } else if (wasListing) {
        dataChanged(tag);
    }
}

void PatientDialog::moveDataToPatient()
{
    const int key = SelectedPatientIdKey();
    if (key < 0) {
        MessageDialog::createError(QStringLiteral("Select a patient first."), kError);
        return;
    }
    PatientQuery query(key);
    if (query.hasError()) {
        CPF_LOG(ERROR, "PatientDialog") << query.error();
        MessageDialog::createError(QStringLiteral("Failed to load selected patient."), kError);
        return;
    }
    if (!query.next()) {
        MessageDialog::createError(QStringLiteral("Selected patient was not found."), kError);
        return;
    }
    const PatientQuery::Result patient = query.result();
    if (patient.idKey.isEmpty() || patient.name.isEmpty()) {
        MessageDialog::createError(QStringLiteral("Selected patient has incomplete metadata."), kError);
        return;
    }
    // The folder the save dialog uses for this patient: the same rule turns
    // the name into a folder name, so a name with "/" stays one folder.
    const QString folder =
        SaveFileDialog::rootDir() + QStringLiteral("/Patients/") + StoredFiles::patientFolderName(patient.name);
    MakeDir(QDir(folder));
    auto *files = new AddToPatientDialog(folder, patient.name, patient);
    disposeIfRefused(files, files->install(-1, true));
}

void PatientDialog::movePatientToPatient()
{
    auto *transfer = new PatientToPatientDialog;
    disposeIfRefused(transfer, transfer->install(-1, true));
}
