#include "BMModeMenu.h"

#include "Settings.h"

BMModeMenu::BMModeMenu() : SoftKeyBar(false)
{
    // The scan mode is staged and applied together with the M-mode switch.
    Settings::setValue(Cfg_Settings::SCAN_MODE, QStringLiteral("B+M"), Ctl_MsgPayload::APPLY_STORE);
    Settings::setValue(Cfg_Settings::M_MODE, 1, Ctl_MsgPayload::APPLY_NOW);
}
