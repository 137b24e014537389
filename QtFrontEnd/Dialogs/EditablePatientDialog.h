#pragma once

#include "BasePatientDialog.h"

#include <QPointer>

class SpeciesDialog;

// A patient form whose species choices end with "Add New", which opens the
// species editor; the species added there becomes the choice.
class EditablePatientDialog : public BasePatientDialog
{
    Q_OBJECT

public:
    EditablePatientDialog(const QString &title, bool fullScreen, bool atBottom, bool searchForm);

    // The editor "Add New" opened, while it is open.
    SpeciesDialog *speciesEditor() const;

    static const QString &addNewChoice();

    // A form of the patient search: it works on the patient it names,
    // by key, not on the exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // "Add New" opens the species editor; any other choice is kept.
    void speciesSelected(QString species) override;
    // The editor stored list: the choices are built again and the last
    // species of list is chosen.
    void speciesChanged(QString list);

protected:
    // Appends "Add New" to the species choices.
    void offerAddNew();

private:
    void editorClosed();

    QPointer<SpeciesDialog> m_editor;
    // The species chosen before "Add New", chosen again when the editor
    // closes without Ok: "Add New" is no species to store.
    QString m_chosenSpecies;
};
