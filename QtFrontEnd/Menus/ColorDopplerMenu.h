#pragma once

#include "GenericDopplerMenu.h"
#include "MenuSoftKey.h"

// The menu of colour-flow Doppler; building it switches the scanner to
// colour-flow Doppler and puts the colour box on the image. update: rebuilt
// from the pulsed-wave menu to move the gate on the colour image, rather than
// a plain entry of the mode.
class ColorDopplerMenu : public GenericDopplerMenu
{
    Q_OBJECT

public:
    explicit ColorDopplerMenu(bool update = false);
};

// "Color": plain colour-flow Doppler in place of the menu that holds it.
class DKey_CFM : public MenuSoftKey<ColorDopplerMenu>
{
public:
    DKey_CFM();
};
