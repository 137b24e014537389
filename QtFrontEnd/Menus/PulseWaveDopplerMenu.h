#pragma once

#include "GenericDopplerMenu.h"

// The menu of pulsed-wave Doppler. It takes over the colour box and the gate
// of the colour or power menu it was entered from; building it switches the
// scanner to pulsed wave.
class PulseWaveDopplerMenu : public GenericDopplerMenu
{
    Q_OBJECT

public:
    PulseWaveDopplerMenu(GenericDopplerMenu::DopplerType from, GateDrawing *gate, RoiDrawing *roi);

    // The colour or power mode the menu was entered from.
    GenericDopplerMenu::DopplerType enteredFrom() const { return m_from; }

public Q_SLOTS:
    // Back to the colour or power image of the mode it came from, with a new
    // gate ready to be moved there.
    void update(int index);

private:
    GenericDopplerMenu::DopplerType m_from;
};

// "Pulse" in the colour and power menus: the first press places the gate,
// the next one enters pulsed wave with that gate and the colour box.
class DKey_PWD : public SoftKey
{
public:
    DKey_PWD();

    void clicked() override;
};
