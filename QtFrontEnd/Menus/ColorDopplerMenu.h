#pragma once

#include "MultiPageSoftKeyBar.h"

// The menu of colour-flow Doppler; building it switches the scanner to
// colour-flow Doppler. update: rebuilt from the pulsed-wave menu to move the
// gate on the colour image, rather than a plain entry of the mode.
class ColorDopplerMenu : public MultiPageSoftKeyBar
{
    Q_OBJECT

public:
    explicit ColorDopplerMenu(bool update = false);
};
