/*
 * Adds to the patient form a species list that can grow while the form is open, and the check that
 * an RFID tag belongs to one patient. Choosing "Add New" opens one species editor; its result
 * comes back through speciesChanged, and its destruction through editorClosed. The last real
 * species is remembered all the while, so that closing the editor without a result can restore it.
 */
#include "EditablePatientDialog.h"

#include "ComboBoxField.h"
#include "LeftRightComboBox.h"
#include "MessageDialog.h"
#include "SpeciesDialog.h"
#include "SpeciesList.h"

EditablePatientDialog::EditablePatientDialog(const QString &title, bool fullScreen, bool atBottom, bool searchForm)
    : BasePatientDialog(title, fullScreen, atBottom, searchForm)
{
    // A form may have no species field. The value is taken once by hand, because valueChanged
    // reports later changes alone; "Add New" is filtered out so that it never replaces the
    // remembered species.
    if (ComboBoxField *species = speciesField()) {
        m_chosenSpecies = species->value();
        connect(species, qOverload<QString>(&ComboBoxField::valueChanged), this, [this](const QString &text) {
            if (text != addNewChoice())
                m_chosenSpecies = text;
        });
    }
}

SpeciesDialog *EditablePatientDialog::speciesEditor() const
{
    return m_editor;
}

const QString &EditablePatientDialog::addNewChoice()
{
    static const QString addNew = QStringLiteral("Add New");
    return addNew;
}

void EditablePatientDialog::offerAddNew()
{
    if (ComboBoxField *species = speciesField())
        species->comboBox()->addItem(addNewChoice());
}

// Example: with ownKey 7 and holders 7 and 12, key 7 is skipped and 12 is refused by name. The
// first foreign holder ends the check, so one message is shown at most.
bool EditablePatientDialog::tagIsFree(int ownKey, const QString &failure, const QList<int> &leftToAsk)
{
    const QString tag = rfidText();
    bool failed = false;
    const QList<PatientQuery::Result> holders = patientsWithTag(tag, &failed);
    // A failed query counts as not free: storing now could give two patients the same tag.
    if (failed) {
        MessageDialog::createError(failure, QStringLiteral("ERROR!"));
        return false;
    }
    // A patient keeps its own tag; one that another row shares too (stored
    // before the forms refused it) is refused, so that the vet who edits
    // either of them learns of the other and gives one of them its own.
    for (const PatientQuery::Result &holder : holders) {
        const int key = holder.idKey.toInt();
        if (key == ownKey || leftToAsk.contains(key))
            continue;
        MessageDialog::createError(
            QStringLiteral("The RFID tag %1 belongs to patient '%2' (owner '%3').").arg(tag, holder.name, holder.owner),
            QStringLiteral("ERROR!"));
        return false;
    }
    return true;
}

void EditablePatientDialog::speciesSelected(QString species)
{
    // While an editor is open, a second "Add New" does nothing. The guarded pointer turns null
    // when the editor is destroyed, which allows the next one.
    if (species != addNewChoice() || m_editor)
        return;
    m_editor = new SpeciesDialog;
    connect(m_editor, &SpeciesDialog::speciesChanged, this, &EditablePatientDialog::speciesChanged);
    connect(m_editor, &QObject::destroyed, this, &EditablePatientDialog::editorClosed);
    m_editor->Install(-1, true);
}

void EditablePatientDialog::speciesChanged(QString list)
{
    // For "Dog,Cat,Horse" the last comma is at 7, so the text from 8 on is "Horse". Without a
    // comma lastIndexOf gives -1 and the whole text is taken.
    const QString chosen = list.mid(list.lastIndexOf(QLatin1Char(',')) + 1);
    setChoices(speciesField(), SpeciesList(true).split(QLatin1Char(','), Qt::KeepEmptyParts));
    selectChoice(speciesField(), chosen);
}

// After a stored species the field has already moved off "Add New", and this changes nothing.
void EditablePatientDialog::editorClosed()
{
    ComboBoxField *species = speciesField();
    if (species && species->value() == addNewChoice())
        selectChoice(species, m_chosenSpecies);
}
