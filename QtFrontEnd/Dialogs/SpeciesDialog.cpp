/*
 * Shows the stored comma-separated species as editable rows and writes them back as one text. The
 * constructor splits the setting into rows, the delete buttons only blank a row, and okClicked()
 * gathers what is left. Nothing reaches the setting before Ok.
 */
#include "SpeciesDialog.h"

#include "ButtonField.h"
#include "LineEditField.h"
#include "Settings.h"
#include "SignalSoftKey.h"

#include <QPushButton>

namespace {
using S = Cfg_Settings;
} // namespace

SpeciesDialog::SpeciesDialog() : SmartDialog(QStringLiteral("Species Editor"), DialogField::OPAQUE, false, true)
{
    // The user's species, then the empty row where a new one is typed.
    const QString stored = Settings::value(S::SPECIES_OPTIONS).toString();
    QStringList entries;
    if (!stored.isEmpty())
        entries = stored.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // This adds the row for a new species. With 12 stored species it is the 13th entry, so no
    // empty row is shown and a species must be cleared or overwritten first.
    entries << QString();
    for (int i = 0; i < entries.size(); ++i) {
        if (i >= MaxRows) {
            if (!entries.at(i).isEmpty())
                m_beyondRows << entries.at(i);
            continue;
        }
        auto *field = AddField(new LineEditField(QString(), entries.at(i)), false);
        auto *button = AddField(new ButtonField(QStringList{QStringLiteral("delete")}, false), true);
        if (!field || !button || button->buttons().isEmpty())
            continue;
        // Both lists grow together, so one index names the field and its button; deleteSpecies()
        // relies on that.
        m_fields << field;
        m_deleteButtons << button->buttons().first();
        connect(m_deleteButtons.last(), &QPushButton::clicked, this, &SpeciesDialog::deleteSpecies);
    }
    add(new SignalSoftKey(QStringLiteral("Ok"), this, SLOT(okClicked())));
}

void SpeciesDialog::deleteSpecies()
{
    // A call that comes from no delete button gives -1 and changes nothing.
    const int row = m_deleteButtons.indexOf(qobject_cast<QPushButton *>(sender()));
    if (row >= 0)
        m_fields.at(row)->setValue(QString());
}

void SpeciesDialog::okClicked()
{
    QStringList species;
    for (LineEditField *field : std::as_const(m_fields)) {
        if (const QString text = field->value(); !text.isEmpty())
            species << text;
    }
    // Species without a row go back in at the end, so their order is kept: 14 stored species show
    // 12 and carry 2 over here.
    species += m_beyondRows;
    const QString joined = species.join(QLatin1Char(','));
    Settings::setValue(S::SPECIES_OPTIONS, joined, Ctl_MsgPayload::APPLY_NORMAL);
    Q_EMIT speciesChanged(joined);
    deleteLater();
}
