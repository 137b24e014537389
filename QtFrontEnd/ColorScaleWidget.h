#pragma once

#include "GrayScaleWidget.h"

// The colour-flow scale of the side bar, shown in the Doppler modes. This
// holds only what the side bar drives (on, off, labels); the colours and
// velocities of the Doppler settings come with the imaging screen.
class ColorScaleWidget : public GrayScaleWidget
{
    Q_OBJECT

public:
    ColorScaleWidget();

    void enable();
    void disable();
    void enableLabels(bool enabled) { m_labelsEnabled = enabled; }
    bool isScaleEnabled() const { return !m_disabled; }
    bool labelsEnabled() const { return m_labelsEnabled; }
};
