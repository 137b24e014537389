// The yardstick of the front end's memory: an empty Qt Widgets application
// on the front end's own platform at the model's screen size, showing one
// empty top-level window. It prints "shown" once the window has been shown
// and the events of its first paint have run, then waits to be ended.
#include "VeltrinPlatform.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtPlugin>

#include <cstdio>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

int main(int argc, char **argv)
{
    // The front end's screen on the model the benchmark's unit has.
    VeltrinPlatform::makeDefault(argc, argv, QSize(800, 600));
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::puts("shown");
        std::fflush(stdout);
    });
    return app.exec();
}
