#include "ColorDopplerMenu.h"

#include "Settings.h"

ColorDopplerMenu::ColorDopplerMenu(bool update) : GenericDopplerMenu(COLOR_FLOW, modelPages())
{
    using S = Cfg_Settings;
    // The mode settings are staged and applied together by what ends the
    // entry.
    const auto stage = Ctl_MsgPayload::APPLY_STORE;
    Settings::setValue(S::DOPPLER_AUDIO, true, stage);
    Settings::setValue(S::SCAN_MODE, QStringLiteral("CD"), stage);
    Settings::setValue(S::M_MODE, 0, stage);
    Settings::setValue(S::PWD, 0, stage);
    Settings::setValue(S::CFM, 1, stage);
    Settings::setValue(S::CFM_CPD, 0, stage);
    if (update) {
        Settings::setValue(S::PWD_UPDATE, 1, Ctl_MsgPayload::APPLY_NOW);
        return;
    }
    // A plain entry: the colour box's region request applies the mode
    // together with the box.
    Settings::setValue(S::PWD_UPDATE, 0, stage);
    forceRoiTimeout();
}
