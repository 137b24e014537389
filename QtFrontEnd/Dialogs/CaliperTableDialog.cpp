#include "CaliperTableDialog.h"

#include "ComboBoxField.h"
#include "LeftRightComboBox.h"
#include "Settings.h"
#include "Tables.h"
#include "VideoPane.h"

#include <QStandardItemModel>

namespace {
using S = Cfg_Settings;
} // namespace

CaliperTableDialog::CaliperTableDialog() : SmartDialog(QStringLiteral("Table"), DialogField::OPAQUE, false, true)
{
    const QString patientSpecies = Settings::value(S::PATIENT_SPECIES).toString();

    m_species = AddField(
        new ComboBoxField(S::SPECIES_TABLE_NAME, S::INVALID, QStringLiteral("Species"), Tables::SpeciesNames(), true),
        true, Qt::AlignLeft);
    connect(m_species, qOverload<QString>(&ComboBoxField::valueChanged), this, &CaliperTableDialog::speciesChanged);

    m_table =
        AddField(new ComboBoxField(S::TABLE_NAME, S::INVALID, QString(), QStringList(), true), false, Qt::AlignLeft);
    connect(m_table, qOverload<QString>(&ComboBoxField::valueChanged), this, &CaliperTableDialog::tableChanged);

    // The patient's species wins over the one chosen last; selecting it
    // lists its tables through valueChanged, unless it is shown already.
    const QString shown = m_species->value();
    if (!patientSpecies.isEmpty() && Tables::SpeciesNames().contains(patientSpecies))
        m_species->setValue(patientSpecies);
    if (m_species->value() == shown)
        speciesChanged(shown);
}

QString CaliperTableDialog::noDataSuffix()
{
    return QStringLiteral(" (no data)");
}

void CaliperTableDialog::speciesChanged(const QString &species)
{
    LeftRightComboBox *combo = m_table->comboBox();
    combo->clear();
    combo->addItem(QStringLiteral("None"));
    // Each entry stands for one table, the one choosing it makes active. With
    // no species shown, names repeat ("Fetal Age (CRL)" of five species), so
    // the entry carries its table's species: judged and chosen by its own
    // table, never by the first of its name. Same order as TableNames.
    for (int i = 0; i < Tables::s_tableCount; ++i) {
        const Table &table = Tables::s_tables[i];
        if (!species.isEmpty() && table.speciesText() != species)
            continue;
        const QString name = table.nameText();
        if (table.hasPoints()) {
            combo->addItem(name, table.speciesText());
            continue;
        }
        combo->addItem(name + noDataSuffix(), table.speciesText());
        if (auto *model = qobject_cast<QStandardItemModel *>(combo->model())) {
            QStandardItem *item = model->item(combo->count() - 1);
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            item->setForeground(QColor(Qt::gray));
        }
    }
    combo->setMinimumWidth(combo->minimumSizeHint().width());

    const QString stored = Settings::value(S::TABLE_NAME).toString();
    // A table without points is listed under another text: its name finds
    // nothing, and "None" stays.
    if (!stored.isEmpty() && combo->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        m_table->setValue(stored);
}

void CaliperTableDialog::tableChanged(const QString &name)
{
    QString species = m_species->value();
    const LeftRightComboBox *combo = m_table->comboBox();
    if (species.isEmpty() && combo->currentText() == name)
        species = combo->currentData().toString();
    Tables::setActiveTable(species, name);
    VideoPane::Instance()->update();
}
