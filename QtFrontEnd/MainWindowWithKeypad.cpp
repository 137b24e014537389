#include "MainWindowWithKeypad.h"

#include "OnscreenKeyboard.h"
#include "Veltrin.h"

MainWindowWithKeypad::MainWindowWithKeypad()
    : QMainWindow(nullptr, Qt::FramelessWindowHint)
{
    resize(Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
    m_keyboard = new OnscreenKeyboard(this);
}

MainWindowWithKeypad::~MainWindowWithKeypad() = default;
