#pragma once

#include "SmartDialog.h"

class ComboBoxField;

// Chooses the lookup table new distance calipers use: a species, then one of
// its tables or "None". The choice is kept in SPECIES_TABLE_NAME and
// TABLE_NAME and made the active table. A table we hold no points for is
// listed greyed with " (no data)" after its name and cannot be chosen.
class CaliperTableDialog : public SmartDialog
{
    Q_OBJECT

public:
    CaliperTableDialog();

    ComboBoxField *speciesField() const { return m_species; }
    ComboBoxField *tableField() const { return m_table; }

    // What follows a table's name when it has no points.
    static QString noDataSuffix();

public Q_SLOTS:
    // Lists "None" and the species' tables; the list passes through "None",
    // so no table of another species stays active.
    void speciesChanged(const QString &species);
    void tableChanged(const QString &name);

private:
    ComboBoxField *m_species = nullptr;
    ComboBoxField *m_table = nullptr;
};
