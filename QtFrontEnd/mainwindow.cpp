#include "mainwindow.h"

MainWindow *MainWindow::Instance(unsigned short port, unsigned int address, bool hardwareFailure)
{
    static MainWindow *const window = new MainWindow(port, address, hardwareFailure);
    return window;
}

MainWindow::MainWindow(unsigned short, unsigned int, bool hardwareFailure)
    : m_hardwareFailure(hardwareFailure)
{
}
