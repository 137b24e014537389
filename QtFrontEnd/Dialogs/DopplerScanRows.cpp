/*
 * Builds the shared parts of the Doppler scan dialogs from data: a table of rows becomes dialog
 * fields, and small helpers put matching keys on a soft-key bar. The number of soft-key rows
 * steers both halves: a row marked for one soft-key row is left out where a second row of keys can
 * do its job. Nothing is kept here between calls; fields and keys work directly on the settings
 * they are given.
 */
#include "DopplerScanRows_p.h"

#include "DynamicRangeSliderField.h"
#include "EnumField.h"
#include "GenericDopplerMenu.h"
#include "IndexLookupSliderField.h"
#include "Settings.h"
#include "SliderField.h"
#include "SmartDialog.h"
#include "Veltrin.h"

#include <memory>

namespace DopplerScanRows {
using S = Cfg_Settings;

namespace {
// The row's options setting is read for index sliders alone, and a switch ignores the unit. A kind
// outside the enum gives null.
DialogField *makeField(const Row &row)
{
    const QString label = QString::fromUtf8(row.label);
    const QString unit = QString::fromUtf8(row.unit);
    switch (row.kind) {
    case Kind::IndexSlider: return new IndexLookupSliderField(row.id, row.options, label, unit);
    case Kind::RangeSlider: return new DynamicRangeSliderField(row.id, label, unit);
    case Kind::Slider: return new SliderField(row.id, label, unit);
    case Kind::Switch: return new EnumField(row.id, label, DialogField::offOn());
    }
    return nullptr;
}
} // namespace

void addRows(SmartDialog &dialog, std::span<const Row> rows)
{
    const bool oneRow = Veltrin::SoftKeyRows() == 1;
    for (const Row &row : rows) {
        if (row.oneRowOnly && !oneRow)
            continue;
        // The qualified call picks SmartDialog's own AddField, even when the dialog passed in has
        // one of its own.
        dialog.SmartDialog::AddField(makeField(row), false, Qt::AlignLeft);
    }
}

QStringList optionsOf(S::SettingId id)
{
    // Positions matter because an index setting points into this list: "a,,b" gives three entries,
    // so index 2 is still "b".
    return Settings::value(id).toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
}

void addGainKeys(SoftKeyBar &bar, S::SettingId setting)
{
    bar.addUpDownKey(QStringLiteral("DGain"), setting, QStringLiteral("dB"), S::INVALID);
}

void addPrfKeys(SoftKeyBar &bar, S::SettingId index, S::SettingId options)
{
    // The converter is owned here and destroyed on return; the bar gets a plain pointer that is
    // valid during the call.
    const std::unique_ptr<DoppFreqPopupConvCreator> prf(
        GenericDopplerMenu::createFreqPopupConv(options, QStringLiteral("kHz"), 1, 0.001f));
    bar.addUpDownKey(QStringLiteral("PRF"), index, prf.get());
}

void addSteerAndScanSizeKeys(SoftKeyBar &bar)
{
    // The counterpart of the oneRowOnly test in addRows: on one row these keys are absent and the
    // dialog's rows take over.
    if (Veltrin::SoftKeyRows() < 2)
        return;
    const QString degrees = QStringLiteral("\u00B0");
    const QString percent = QStringLiteral("%");
    bar.addCfgKey(SoftKey::LKeyName(QStringLiteral("Steer")), S::STEER, CfgSettingsKey::DOWN, degrees, S::INVALID);
    bar.addCfgKey(SoftKey::RKeyName(QStringLiteral("Steer")), S::STEER, CfgSettingsKey::UP, degrees, S::INVALID);
    bar.addCfgKey(QStringLiteral("Scan Size +"), S::SCAN_SIZE, CfgSettingsKey::UP, percent, S::INVALID);
    bar.addCfgKey(QStringLiteral("Scan Size -"), S::SCAN_SIZE, CfgSettingsKey::DOWN, percent, S::INVALID);
}

} // namespace DopplerScanRows
