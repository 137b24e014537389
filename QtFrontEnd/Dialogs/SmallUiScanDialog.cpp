#include "SmallUiScanDialog.h"

#include "EnumField.h"
#include "Settings.h"

namespace {
using S = Cfg_Settings;

// The option a choice setting holds: its text, or its position in the list
// as the unit may report it; -1 when neither.
int heldOption(S::SettingId id, const QStringList &options)
{
    const QString held = Settings::value(id).toString();
    if (const qsizetype byText = options.indexOf(held); byText >= 0)
        return int(byText);
    bool isNumber = false;
    const int position = held.toInt(&isNumber);
    return isNumber && position >= 0 && position < options.size() ? position : -1;
}
} // namespace

SmallUiScanDialog::SmallUiScanDialog() : BScanDialog(QStringLiteral("Config"), DialogField::TRANSLUCENT)
{
    // Here and not in the base: only once this constructor runs does the
    // virtual call reach the hook.
    AddScanFields();
    addChoice(QStringLiteral("Scan Direction"), directions(), heldOption(S::SCAN_DIRECTION, directions()),
        &SmallUiScanDialog::directionChanged);
}

const QStringList &SmallUiScanDialog::directions()
{
    static const QStringList arrows{
        QStringLiteral("\u2196"), QStringLiteral("\u2197"), QStringLiteral("\u2198"), QStringLiteral("\u2199")};
    return arrows;
}

DialogField *SmallUiScanDialog::AddField(DialogField *field, bool sameRow)
{
    if (!field || field->settingId() != S::LINE_DENSITY)
        return BScanDialog::AddField(field, sameRow);
    // The bound row would pick its first option for a density held as a
    // position and write it: opening the dialog would change the image.
    delete field;
    if (!Settings::limits(S::LINE_DENSITY).enabled())
        return nullptr;
    const QStringList options = Settings::value(S::LINE_DENSITY_OPTIONS).toString().split(QLatin1Char(','));
    return addChoice(QStringLiteral("Line Density"), options, heldOption(S::LINE_DENSITY, options),
        &SmallUiScanDialog::lineDensityChanged);
}

EnumField *SmallUiScanDialog::addChoice(
    const QString &label, const QStringList &options, int current, void (SmallUiScanDialog::*slot)(QString))
{
    // Loading a choice bound to no setting selects its first option, which
    // would reach slot like a user's choice: connected only once it shows
    // the current option.
    auto *choice = static_cast<EnumField *>(BScanDialog::AddField(new EnumField(S::INVALID, label, options), false));
    if (!choice)
        return nullptr;
    if (current >= 0)
        choice->setValue(options.at(current));
    connect(choice, &EnumField::valueChanged, this, slot);
    return choice;
}

void SmallUiScanDialog::directionChanged(QString text)
{
    const int number = int(qMax(qsizetype(0), directions().indexOf(text)));
    Settings::setValue(S::SCAN_DIRECTION, number, Ctl_MsgPayload::APPLY_NORMAL);
}

void SmallUiScanDialog::lineDensityChanged(QString text)
{
    Settings::setValue(S::LINE_DENSITY, text, Ctl_MsgPayload::APPLY_NORMAL);
}
