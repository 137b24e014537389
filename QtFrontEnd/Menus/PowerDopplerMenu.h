#pragma once

#include "GenericDopplerMenu.h"
#include "MenuSoftKey.h"

// The menu of power Doppler, the twin of the colour-flow menu: building it
// switches the scanner to power Doppler and puts the colour box on the image.
// update: rebuilt from the pulsed-wave menu to move the gate on the power
// image, rather than a plain entry of the mode.
class PowerDopplerMenu : public GenericDopplerMenu
{
    Q_OBJECT

public:
    explicit PowerDopplerMenu(bool update = false);
};

// "Power": plain power Doppler in place of the menu that holds it.
class DKey_CPD : public MenuSoftKey<PowerDopplerMenu>
{
public:
    DKey_CPD();
};
