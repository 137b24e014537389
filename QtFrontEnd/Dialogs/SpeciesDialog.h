#pragma once

#include "SmartDialog.h"

#include <QList>
#include <QStringList>

class LineEditField;
class QPushButton;

// The "Species Editor": one row per species of SPECIES_OPTIONS and an empty
// row for a new one, each with a "delete" button that empties its row. Ok
// stores the non-empty rows; Back leaves everything as it was.
class SpeciesDialog : public SmartDialog
{
    Q_OBJECT

public:
    // The rows shown at most; the bar must fit above the soft keys.
    static constexpr int MaxRows = 12;

    SpeciesDialog();

    // The row fields and their "delete" buttons, in row order.
    const QList<LineEditField *> &speciesFields() const { return m_fields; }
    const QList<QPushButton *> &deleteButtons() const { return m_deleteButtons; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

Q_SIGNALS:
    // The new SPECIES_OPTIONS, after Ok stored it.
    void speciesChanged(QString species);

public Q_SLOTS:
    // Empties the row of the "delete" button that sent the click.
    void deleteSpecies();
    void okClicked();

private:
    QList<LineEditField *> m_fields;
    QList<QPushButton *> m_deleteButtons;
    // The species past the rows shown: kept as they are by Ok.
    QStringList m_beyondRows;
};
