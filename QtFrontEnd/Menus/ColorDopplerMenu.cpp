/*
 * Enters the colour-flow mode first, then adds the keys, with helpers shared with power Doppler.
 */
#include "ColorDopplerMenu.h"

#include "FlowDopplerMenus_p.h"

ColorDopplerMenu::ColorDopplerMenu(bool update) : GenericDopplerMenu(COLOR_FLOW, modelPages())
{
    FlowDopplerMenus::enterMode(*this, update);
    FlowDopplerMenus::addKeys(*this, update);
}

DKey_CFM::DKey_CFM() : MenuSoftKey<ColorDopplerMenu>(QStringLiteral("Color"))
{
}
