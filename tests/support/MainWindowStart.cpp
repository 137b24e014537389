/*
 * Starts the one shared main window, places it, then shows it; a failed start returns before
 * anything is placed or shown.
 */
#include "MainWindowStart.h"

#include "FrontEndTest.h"
#include "mainwindow.h"

#include <QtGlobal>

MainWindow *startMainWindow()
{
    MainWindow *window = MainWindow::Instance();
    if (!window->start()) {
        qWarning("the main window did not start");
        return nullptr;
    }
    placeOnModelScreen(window);
    if (!showActive(window)) {
        qWarning("the main window never became active");
        return nullptr;
    }
    return window;
}
