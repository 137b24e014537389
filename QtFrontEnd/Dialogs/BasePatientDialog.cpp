#include "BasePatientDialog.h"

#include "ButtonField.h"
#include "ComboBoxField.h"
#include "CpfLog.h"
#include "DateEditField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "SaveTarget.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "SpeciesList.h"

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>

#include <cmath>

namespace {
using S = Cfg_Settings;

constexpr Qt::MatchFlags kExact = Qt::MatchExactly | Qt::MatchCaseSensitive;
// Days in a year of the age texts.
constexpr double kDaysPerYear = 365.25;

// Publishes the first row of query, if any.
bool chooseFirstRow(PatientQuery &query)
{
    if (query.hasError()) {
        CPF_LOG(ERROR, "BasePatientDialog") << query.error();
        return false;
    }
    if (!query.next())
        return false;
    return BasePatientDialog::setPatientAttributes(query.result());
}

QWidget *editorOf(DialogField *field)
{
    if (auto *line = qobject_cast<LineEditField *>(field))
        return line->lineEdit();
    if (auto *combo = qobject_cast<ComboBoxField *>(field))
        return combo->comboBox();
    if (auto *date = qobject_cast<DateEditField *>(field))
        return date->dateEdit();
    return nullptr;
}

QStringList choices(const QString &list)
{
    return list.split(QLatin1Char(','), Qt::KeepEmptyParts);
}
} // namespace

BasePatientDialog::BasePatientDialog(const QString &title, bool fullScreen, bool atBottom, bool searchForm)
    : SmartDialog(title, DialogField::OPAQUE, fullScreen, atBottom), m_searchForm(searchForm)
{
    // A search form starts each choice with an empty one, which matches any
    // value.
    const QString anyChoice = searchForm ? QStringLiteral(",") : QString();

    m_patient = AddField(new LineEditField(QStringLiteral("Patient"), QString()), false);
    m_owner = AddField(new LineEditField(QStringLiteral("Owner"), QString()), true);
    m_id = AddField(new LineEditField(QStringLiteral("ID"), QString()), true);
    m_species = AddField(new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Species"),
                             choices(anyChoice + SpeciesList(false)), true),
        true);

    m_gender = AddField(new ComboBoxField(
        S::INVALID, S::INVALID, QStringLiteral("Gender"), choices(anyChoice + QStringLiteral("M,F")), true));
    m_neutered = AddField(new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Neutered"),
                              choices(anyChoice + QStringLiteral("Y,N")), true),
        true);
    m_birthdate = AddField(new DateEditField(S::INVALID, QStringLiteral("Birthdate"), true), true);
    m_age = AddField(new LineEditField(QStringLiteral("Age"), QString()), true);

    m_rfid = AddField(new LineEditField(QStringLiteral("RFID"), QString()));
    m_weight = AddField(
        new LineEditField(QStringLiteral("Weight (%1)").arg(Settings::value(S::WEIGHT_UNITS).toString()), QString()),
        true);
    if (searchForm) {
        if (m_species) {
            m_species->setEditable(true);
            // A typed species searches; it does not become a choice.
            m_species->comboBox()->setInsertPolicy(QComboBox::NoInsert);
        }
        m_clearAll = AddField(new ButtonField(QStringList{QStringLiteral("Clear All Fields")}, false), true);
        // Only the search dialog gives the file-move buttons an action, so
        // the other forms leave them out rather than show dead buttons.
        m_addFiles = AddField(new ButtonField(QStringList{QStringLiteral("Add Files To Patient")}, false));
        if (m_addFiles)
            m_addFiles->setEnabled(false);
        m_movePatient = AddField(new ButtonField(QStringList{QStringLiteral("Move Patient To Patient")}, false), true);
    }

    // The grid sizes its columns by the editors' hints, which squeeze the
    // narrow ones below a readable name in a form that is not full screen.
    const int editorWidth = ScreenFrame::size().width() / 8;
    for (DialogField *field : patientFields()) {
        if (QWidget *editor = field ? editorOf(field) : nullptr)
            editor->setMinimumWidth(editorWidth);
    }

    if (m_birthdate)
        connect(m_birthdate->dateEdit(), &QDateEdit::editingFinished, this, &BasePatientDialog::updateAge);
    if (m_age) {
        connect(m_age->lineEdit(), &QLineEdit::textEdited, this, [this] { m_ageTyped = true; });
        connect(m_age->lineEdit(), &QLineEdit::editingFinished, this, &BasePatientDialog::updateBirthdate);
    }
    if (m_species)
        connect(m_species->comboBox(), &QComboBox::textActivated, this, &BasePatientDialog::speciesSelected);
}

QList<DialogField *> BasePatientDialog::patientFields() const
{
    return {m_patient, m_owner, m_id, m_species, m_gender, m_neutered, m_birthdate, m_age, m_rfid, m_weight};
}

QString BasePatientDialog::patientText() const
{
    return m_patient->value();
}

QString BasePatientDialog::ownerText() const
{
    return m_owner->value();
}

QString BasePatientDialog::idText() const
{
    return m_id->value();
}

QString BasePatientDialog::speciesText() const
{
    return m_species->value();
}

QString BasePatientDialog::genderText() const
{
    return m_gender->value();
}

QString BasePatientDialog::neuteredText() const
{
    return m_neutered->value();
}

QString BasePatientDialog::birthdateText() const
{
    return m_birthdate->value();
}

QString BasePatientDialog::givenBirthdateText() const
{
    return m_birthdate->dateEdit()->date() == DateEditField::noDate() ? QString() : birthdateText();
}

QString BasePatientDialog::rfidText() const
{
    return m_rfid->value();
}

QString BasePatientDialog::weightText() const
{
    return m_weight->value();
}

void BasePatientDialog::selectChoice(ComboBoxField *field, const QString &text)
{
    if (!field)
        return;
    QComboBox *combo = field->comboBox();
    int found = combo->findText(text, kExact);
    if (found < 0 && !text.isEmpty()) {
        combo->addItem(text);
        found = combo->count() - 1;
    }
    combo->setCurrentIndex(found);
}

void BasePatientDialog::setChoices(ComboBoxField *field, const QStringList &choices)
{
    if (!field)
        return;
    QComboBox *combo = field->comboBox();
    combo->clear();
    combo->addItems(choices);
}

bool BasePatientDialog::DisplayPatient(int idKey)
{
    PatientQuery query(idKey);
    if (query.hasError()) {
        CPF_LOG(ERROR, "BasePatientDialog") << query.error();
        return false;
    }
    bool found = false;
    while (query.next()) {
        found = true;
        const PatientQuery::Result row = query.result();
        m_patient->setValue(row.name);
        m_owner->setValue(row.owner);
        m_id->setValue(row.id);
        selectChoice(m_species, row.species);
        selectChoice(m_gender, row.gender);
        selectChoice(m_neutered, row.neutered);
        m_age->setValue(row.age);
        m_ageTyped = false;
        if (const QDate birth = DateEditField::date(row.birthdate); birth.isValid())
            m_birthdate->dateEdit()->setDate(birth);
        m_weight->setValue(row.weight);
        m_rfid->setValue(row.rfidTag);
    }
    return found;
}

void BasePatientDialog::updateAge()
{
    m_age->setValue(PatientQuery::age(m_birthdate->dateEdit()->date()));
    m_ageTyped = false;
}

void BasePatientDialog::updateBirthdate()
{
    // The field's end of editing comes whenever the focus passes through it.
    if (!m_ageTyped)
        return;
    m_ageTyped = false;
    // The age is read as a single-precision number and the days it spans are
    // counted toward zero: 2 years are 730 days, not 731.
    const float years = m_age->value().toFloat();
    const double days = std::trunc(-double(years) * kDaysPerYear);
    // A typed age so large that no date lies that far back leaves the date.
    const QDate birth =
        std::isfinite(days) && std::fabs(days) < 1e7 ? QDate::currentDate().addDays(qint64(days)) : QDate();
    if (birth.isValid())
        m_birthdate->dateEdit()->setDate(birth);
}

bool BasePatientDialog::setPatientAttributes(PatientQuery::Result record)
{
    SaveTarget::choosePatient(record);
    return true;
}

bool BasePatientDialog::setPatientAttributes(int idKey)
{
    PatientQuery query(idKey);
    return chooseFirstRow(query);
}

bool BasePatientDialog::setPatientAttributes(QString rfidTag)
{
    // The query by an empty tag has no condition and would answer every
    // patient: an unprogrammed tag must not choose an arbitrary animal.
    if (rfidTag.isEmpty())
        return false;
    PatientQuery query(rfidTag);
    if (query.hasError()) {
        CPF_LOG(ERROR, "BasePatientDialog") << query.error();
        return false;
    }
    if (!query.next())
        return false;
    const PatientQuery::Result first = query.result();
    // Two rows of one tag (stored before the forms refused a tag another
    // patient holds): choosing one would file the animal scanned under the
    // other.
    if (query.next()) {
        CPF_LOG(WARN, "BasePatientDialog") << "RFID tag " << rfidTag << " is held by more than one patient";
        return false;
    }
    return setPatientAttributes(first);
}

QList<PatientQuery::Result> BasePatientDialog::patientsWithTag(const QString &rfidTag, bool *failed)
{
    if (failed)
        *failed = false;
    QList<PatientQuery::Result> holders;
    if (rfidTag.isEmpty())
        return holders;
    PatientQuery query(rfidTag);
    if (query.hasError()) {
        CPF_LOG(ERROR, "BasePatientDialog") << query.error();
        if (failed)
            *failed = true;
        return holders;
    }
    // The query's LIKE takes "%" in a typed tag for any text: only a tag
    // that is this one counts.
    while (query.next()) {
        const PatientQuery::Result row = query.result();
        if (PatientQuery::sameTag(row.rfidTag, rfidTag))
            holders << row;
    }
    return holders;
}

bool BasePatientDialog::SelectPatient(int idKey)
{
    if (!setPatientAttributes(idKey))
        return false;
    deleteLater();
    return true;
}

void BasePatientDialog::speciesSelected(QString)
{
}
