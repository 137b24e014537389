/*
 * Builds a settings window of one text field and several choices, each bound to its setting by id.
 * The repro switch depends on the unit's stored workflow list, which is read once during
 * construction, so a later change shows only in a newly built dialog.
 */
#include "MiscOptionsDialog.h"

#include "EnumField.h"
#include "LineEditField.h"
#include "Settings.h"

namespace {
using S = Cfg_Settings;
}

MiscOptionsDialog::MiscOptionsDialog() : SmartDialog(QStringLiteral("Misc Options"), DialogField::OPAQUE, false, true)
{
    AddField(new LineEditField(S::CLINIC_NAME, QStringLiteral("Clinic Name"), true), false, Qt::AlignLeft);
    AddField(new EnumField(S::KEYBOARD_BACKLIGHT_TIMEOUT, QStringLiteral("Keyboard Backlight"),
                 {QStringLiteral("Off"), QStringLiteral("5s"), QStringLiteral("30s")}),
        false, Qt::AlignLeft);
    AddField(new EnumField(S::PROBE_FREEZE_DISABLE, QStringLiteral("Probe Freeze Disable"), DialogField::offOn()),
        false, Qt::AlignLeft);
    // Offering the switch on a unit without the workflow would turn on
    // something nothing else on the unit can run.
    if (reproSupported(Settings::value(S::SUPPORTED_WORKFLOWS).toString()))
        AddField(new EnumField(S::REPRO_WORKFLOW_ENABLED, QStringLiteral("Repro Workflow"), DialogField::offOn()),
            false, Qt::AlignLeft);
    AddField(new EnumField(S::SECOND_TAG_ENABLED, QStringLiteral("Repro Second Tag"), DialogField::offOn()), false,
        Qt::AlignLeft);
}

bool MiscOptionsDialog::reproSupported(const QString &workflows)
{
    // Entries are compared whole and untrimmed: "Basic,Repro" matches, but "Basic, Repro" and
    // "ReproPlus" do not. An empty list gives one empty entry, hence false.
    return workflows.split(QLatin1Char(','), Qt::KeepEmptyParts).contains(QLatin1String("Repro"), Qt::CaseSensitive);
}
