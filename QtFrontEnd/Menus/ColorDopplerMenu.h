#pragma once

#include "GenericDopplerMenu.h"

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
