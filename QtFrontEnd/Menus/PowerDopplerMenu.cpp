/*
 * Passes itself to the helpers in FlowDopplerMenus, which enter the mode first and then add the
 * keys.
 */
#include "PowerDopplerMenu.h"

#include "FlowDopplerMenus_p.h"

PowerDopplerMenu::PowerDopplerMenu(bool update) : GenericDopplerMenu(POWER, modelPages())
{
    FlowDopplerMenus::enterMode(*this, update);
    FlowDopplerMenus::addKeys(*this, update);
}

DKey_CPD::DKey_CPD() : MenuSoftKey<PowerDopplerMenu>(QStringLiteral("Power"))
{
}
