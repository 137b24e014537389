/*
 * Builds a settings window from a local table: each row pairs a setting with its caption and its
 * choices, and the constructor turns the rows into fields in table order.
 */
#include "MeasureOptionsDialog.h"

#include "EnumField.h"
#include "Veltrin.h"

namespace {
using S = Cfg_Settings;

// A new choice needs only another row of this kind in the constructor's table.
struct ChoiceRow {
    const char *label;
    S::SettingId id;
    QStringList options;
};
} // namespace

MeasureOptionsDialog::MeasureOptionsDialog()
    : SmartDialog(QStringLiteral("Measurement Options"), DialogField::OPAQUE, false, true)
{
    // The unit texts are stored as shown; the degree sign travels as UTF-8.
    const ChoiceRow rows[] = {
        {"Calipers stay visible", S::CALIPER_AFTER_FREEZE_ENABLED, DialogField::offOn()},
        {"Quick Measure", S::QUICK_MEASURE, {QStringLiteral("Off"), QStringLiteral("Dist"), QStringLiteral("Area")}},
        {"Grid", S::GRID, Veltrin::getGridTypeOptions()},
        {"Temperature Units", S::TEMPERATURE_UNITS, {QStringLiteral("\u00B0C"), QStringLiteral("\u00B0F")}},
        {"Distance Units", S::DISTANCE_UNITS, {QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("inches")}},
        {"Weight Units", S::WEIGHT_UNITS, {QStringLiteral("kg"), QStringLiteral("lb")}},
    };
    // Label is a plain char pointer, so it is decoded here as UTF-8, while the options are
    // QStrings already.
    for (const ChoiceRow &row : rows)
        AddField(new EnumField(row.id, QString::fromUtf8(row.label), row.options), false, Qt::AlignLeft);
}
