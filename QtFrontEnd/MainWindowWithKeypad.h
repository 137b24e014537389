#pragma once

#include <QMainWindow>

class OnscreenKeyboard;

// The frameless full-screen top-level window with the keypad input of the
// device.
class MainWindowWithKeypad : public QMainWindow
{
    Q_OBJECT

public:
    MainWindowWithKeypad();
    ~MainWindowWithKeypad() override;

    OnscreenKeyboard *onscreenKeyboard() const { return m_keyboard; }

private:
    OnscreenKeyboard *m_keyboard;
};
