#pragma once

#include "Cpf_IpcMbox.h"
#include "MainWindowWithKeypad.h"

class LumoMenuBar;

// The single top-level window of the front end.
class MainWindow : public MainWindowWithKeypad
{
    Q_OBJECT

public:
    // The first call makes the window; later arguments have no effect.
    static MainWindow *Instance(unsigned short port = 0, unsigned int address = CPF_LOOPBACK_HOST,
                                bool hardwareFailure = false);

    // The small-screen thumbnail bar; none on the models built so far.
    LumoMenuBar *getMenuBarLumo() const { return nullptr; }
    // While help mode is armed the next key opens its help page.
    bool helpPressed() const { return m_helpMode; }
    // Caps mode: letters are taken as capitals.
    bool keyIsCaps() const { return m_keyIsCaps; }
    void setKeyIsCaps(bool caps) { m_keyIsCaps = caps; }

public Q_SLOTS:
    void disableKeyIsCaps() { m_keyIsCaps = false; }

private:
    MainWindow(unsigned short port, unsigned int address, bool hardwareFailure);

    bool m_hardwareFailure;
    bool m_keyIsCaps = false;
    bool m_helpMode = false;
};
