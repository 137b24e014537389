#include "FlowDopplerMenus_p.h"

#include "BModeDopplerScanDialog.h"
#include "ColorDopplerMenu.h"
#include "ColorDopplerScanDialog.h"
#include "DialogSoftKey.h"
#include "PowerDopplerMenu.h"
#include "PowerDopplerScanDialog.h"
#include "PulseWaveDopplerMenu.h"
#include "Settings.h"
#include "Veltrin.h"

#include <memory>

using S = Cfg_Settings;

namespace FlowDopplerMenus {

namespace {

// The settings a key binds in the colour menu and in the power menu.
struct FlowSettings {
    S::SettingId gain;
    S::SettingId packetSize;
    S::SettingId wallFilter;
    S::SettingId persistence;
};
constexpr FlowSettings kColour{S::CFM_FLOW, S::CFM_TIMEVECSIZE, S::CFM_WALL, S::CFM_TEMPFILT};
constexpr FlowSettings kPower{S::CPD_FLOW, S::CPD_TIMEVECSIZE, S::CPD_WALL, S::CPD_TEMPFILT};

bool enabled(S::SettingId id)
{
    return Settings::limits(id).enabled();
}

const QString kDegrees = QStringLiteral("\u00B0");

// The key that switches the mode, or a blank where there is none: the colour
// menu has no way to power while the probe offers no power Doppler.
void addModeKey(GenericDopplerMenu &menu, bool power, bool update)
{
    if (!power && !enabled(S::CFM_CPD)) {
        menu.skip(1);
        return;
    }
    // The update state returns to the plain state of its own mode.
    if (power == update)
        menu.add(new DKey_CPD);
    else
        menu.add(new DKey_CFM);
}

void addPulseKey(GenericDopplerMenu &menu)
{
    if (enabled(S::PWD))
        menu.add(new DKey_PWD);
    else
        menu.skip(1);
}

SoftKey *dopplerScanKey(bool power)
{
    if (power)
        return new DialogSoftKey<PowerDopplerScanDialog>(QStringLiteral("D Scan"));
    return new DialogSoftKey<ColorDopplerScanDialog>(QStringLiteral("D Scan"));
}

void addTwoRowKeys(
    GenericDopplerMenu &menu, bool power, bool update, const FlowSettings &bind, PopupDisplayConvCreator &freq)
{
    const QString percent = QStringLiteral("%");
    menu.addCfgKey(QStringLiteral("Scan Size +"), S::SCAN_SIZE, CfgSettingsKey::UP, percent, S::INVALID);
    menu.addCfgKey(QStringLiteral("Scan Size -"), S::SCAN_SIZE, CfgSettingsKey::DOWN, percent, S::INVALID);
    if (enabled(S::STEER)) {
        const QString steer = QStringLiteral("Steer");
        menu.addCfgKey(SoftKey::LKeyName(steer), S::STEER, CfgSettingsKey::DOWN, kDegrees, S::INVALID);
        menu.addCfgKey(SoftKey::RKeyName(steer), S::STEER, CfgSettingsKey::UP, kDegrees, S::INVALID);
    } else {
        menu.skip(2);
    }
    addModeKey(menu, power, update);
    addPulseKey(menu);
    menu.addUpDownKey(QStringLiteral("Freq"), S::CFM_FREQ_INDEX, &freq);
    menu.addCfgKey(QStringLiteral("Packet Size"), bind.packetSize, QString(), S::INVALID);
    menu.addCfgKey(QStringLiteral("Wall Filter"), bind.wallFilter, QString(), S::INVALID);
    menu.addCfgKey(QStringLiteral("Persistence"), bind.persistence, QString(), S::INVALID);
    menu.addCfgKey(QStringLiteral("Color Map"), S::CFM_MAP, QString(), S::INVALID);
    menu.addCfgOnOffKey(QStringLiteral("Dual"), S::CFM_DUAL);
    menu.skip(1);
    menu.add(new DialogSoftKey<BModeDopplerScanDialog>(QStringLiteral("B Scan")));
    menu.add(dopplerScanKey(power));
}

void addOneRowKeys(
    GenericDopplerMenu &menu, bool power, bool update, const FlowSettings &bind, PopupDisplayConvCreator &freq)
{
    addModeKey(menu, power, update);
    addPulseKey(menu);
    menu.addCfgOnOffKey(QStringLiteral("Dual"), S::CFM_DUAL);
    menu.addCfgKey(QStringLiteral("Packet Size"), bind.packetSize, QString(), S::INVALID);
    menu.addCfgKey(QStringLiteral("Wall Filter"), bind.wallFilter, QString(), S::INVALID);
    menu.addCfgKey(QStringLiteral("Freq"), S::CFM_FREQ_INDEX, QString(), S::INVALID)->setPopupConverter(freq.create());
    menu.addCfgKey(QStringLiteral("Persistence"), bind.persistence, QString(), S::INVALID);
    if (enabled(S::STEER))
        menu.addCfgKey(QStringLiteral("Steer"), S::STEER, kDegrees, S::INVALID);
    else
        menu.skip(1);
    menu.addCfgKey(QStringLiteral("Color Map"), S::CFM_MAP, QString(), S::INVALID);
    // The power menu shows the bare size.
    menu.addCfgKey(QStringLiteral("Scan Size"), S::SCAN_SIZE, power ? QString() : QStringLiteral("%"), S::INVALID);
    if (power) {
        // No "B Scan" here: the third blank keeps "D Scan" where the colour
        // menu has it.
        menu.skip(3);
        menu.add(dopplerScanKey(power));
        return;
    }
    menu.skip(2);
    menu.add(new DialogSoftKey<BModeDopplerScanDialog>(QStringLiteral("B Scan")));
    menu.add(dopplerScanKey(power));
}

} // namespace

void enterMode(GenericDopplerMenu &menu, bool update)
{
    const bool power = menu.dopplerType() == GenericDopplerMenu::POWER;
    // The mode settings are staged and applied together by what ends the
    // entry.
    const auto stage = Ctl_MsgPayload::APPLY_STORE;
    if (!power)
        Settings::setValue(S::DOPPLER_AUDIO, true, stage);
    Settings::setValue(S::SCAN_MODE, power ? QStringLiteral("PD") : QStringLiteral("CD"), stage);
    Settings::setValue(S::M_MODE, 0, stage);
    Settings::setValue(S::PWD, 0, stage);
    Settings::setValue(S::CFM, 1, stage);
    Settings::setValue(S::CFM_CPD, power ? 1 : 0, stage);
    if (update) {
        Settings::setValue(S::PWD_UPDATE, 1, Ctl_MsgPayload::APPLY_NOW);
        return;
    }
    // A plain entry: the colour box's region request applies the mode
    // together with the box.
    Settings::setValue(S::PWD_UPDATE, 0, stage);
    menu.forceRoiTimeout();
}

void addKeys(GenericDopplerMenu &menu, bool update)
{
    const bool power = menu.dopplerType() == GenericDopplerMenu::POWER;
    const FlowSettings &bind = power ? kPower : kColour;
    // Both menus show the colour-flow frequencies; each key owns its own
    // converter, so the factories go once the keys are built.
    const std::unique_ptr<DoppFreqPopupConvCreator> freq(
        GenericDopplerMenu::createFreqPopupConv(S::CFM_FREQ_OPTIONS, QStringLiteral("MHz"), 1, 0.001f));
    const std::unique_ptr<DoppFreqPopupConvCreator> prf(
        GenericDopplerMenu::createFreqPopupConv(S::CFM_PRF_OPTIONS, QStringLiteral("kHz"), 1, 0.001f));
    menu.addUpDownKey(QStringLiteral("DGain"), bind.gain, QStringLiteral("dB"), S::INVALID);
    menu.addUpDownKey(QStringLiteral("PRF"), S::CFM_PRF_INDEX, prf.get());
    if (Veltrin::SoftKeyRows() == 2)
        addTwoRowKeys(menu, power, update, bind, *freq);
    else
        addOneRowKeys(menu, power, update, bind, *freq);
}

} // namespace FlowDopplerMenus
