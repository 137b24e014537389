#include "ColorDopplerMenu.h"

#include "Settings.h"

ColorDopplerMenu::ColorDopplerMenu(bool update) : MultiPageSoftKeyBar(1, false)
{
    addBackKey();
    using S = Cfg_Settings;
    // The mode settings are staged and applied together by the last write.
    const auto stage = Ctl_MsgPayload::APPLY_STORE;
    Settings::setValue(S::DOPPLER_AUDIO, true, stage);
    Settings::setValue(S::SCAN_MODE, QStringLiteral("CD"), stage);
    Settings::setValue(S::M_MODE, 0, stage);
    Settings::setValue(S::PWD, 0, stage);
    Settings::setValue(S::CFM, 1, stage);
    Settings::setValue(S::CFM_CPD, 0, stage);
    Settings::setValue(S::PWD_UPDATE, update ? 1 : 0, Ctl_MsgPayload::APPLY_NOW);
}
