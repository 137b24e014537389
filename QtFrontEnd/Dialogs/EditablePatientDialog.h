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
    // Whether the form's RFID tag may be stored as the tag of the patient
    // ownKey (-1: a patient not stored yet): no tag, or one no other stored
    // patient holds (that patient may hold it already). A read of a tag
    // chooses the one patient holding it, so a tag of another is refused:
    // an error names that patient (or, when the check itself failed, says
    // failure) and the form keeps what was typed. leftToAsk: patients whose
    // holding of the tag the caller settles itself.
    bool tagIsFree(int ownKey, const QString &failure, const QList<int> &leftToAsk = {});

private:
    void editorClosed();

    QPointer<SpeciesDialog> m_editor;
    // The species chosen before "Add New", chosen again when the editor
    // closes without Ok: "Add New" is no species to store.
    QString m_chosenSpecies;
};
