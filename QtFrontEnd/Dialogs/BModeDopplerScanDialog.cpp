#include "BModeDopplerScanDialog.h"

#include "ButtonBar.h"
#include "DopplerScanRows_p.h"
#include "EnumField.h"
#include "GenericDopplerMenu.h"

namespace {
using S = Cfg_Settings;

// The gain the "DGain" keys step for the Doppler mode of the menu on the
// stack; pulsed wave has none here.
S::SettingId gainOf(const GenericDopplerMenu *menu)
{
    if (!menu)
        return S::INVALID;
    switch (menu->dopplerType()) {
    case GenericDopplerMenu::COLOR_FLOW: return S::CFM_FLOW;
    case GenericDopplerMenu::POWER: return S::CPD_FLOW;
    case GenericDopplerMenu::PULSE_WAVE: return S::INVALID;
    }
    return S::INVALID;
}
} // namespace

BModeDopplerScanDialog::BModeDopplerScanDialog()
    : BScanDialog(QStringLiteral("B-Mode Scan Options"), DialogField::TRANSLUCENT)
{
    // Here and not in the base: only once this constructor runs does the
    // virtual call reach this class's hook.
    AddScanFields();
    if (const S::SettingId gain = gainOf(ButtonBar::Instance()->Find<GenericDopplerMenu>()); gain != S::INVALID)
        DopplerScanRows::addGainKeys(*this, gain);
    // The PRF as the unit lists it, in Hz, not through the frequency pop-up.
    addUpDownKey(QStringLiteral("Scale"), S::CFM_PRF_INDEX, QStringLiteral("Hz"), S::CFM_PRF_OPTIONS);
    DopplerScanRows::addSteerAndScanSizeKeys(*this);
}

DialogField *BModeDopplerScanDialog::AddField(DialogField *field, bool sameRow)
{
    if (field && field->settingId() == S::LINE_DENSITY) {
        delete field;
        field = new EnumField(S::CFM_LINE_DENSITY, QStringLiteral("Line Density"),
            DopplerScanRows::optionsOf(S::CFM_LINE_DENSITY_OPTIONS));
    }
    return SmartDialog::AddField(field, sameRow, Qt::AlignLeft);
}
