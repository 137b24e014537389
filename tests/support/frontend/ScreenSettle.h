#pragma once

#include "VeltrinFbScreen.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <private/qwidget_p.h>
#include <private/qwidgetrepaintmanager_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>

// The front end's own screen has caught up with what was done to it: no
// pointer event waits for the window system, no window waits to repaint and
// the screen has no region left to redraw. Each may set off the next (a move
// repaints a window, a repaint marks the screen), so all three are asked
// until all are quiet. False when the screen is not the front end's or never
// got quiet.
inline bool settleScreen()
{
    VeltrinFbScreen *screen = VeltrinFbScreen::primary();
    return screen && QTest::qWaitFor([screen] {
        if (QWindowSystemInterface::windowSystemEventsQueued() != 0 || screen->redrawPending())
            return false;
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        return std::none_of(windows.cbegin(), windows.cend(), [](QWidget *window) {
            const QWidgetRepaintManager *repaints = QWidgetPrivate::get(window)->maybeRepaintManager();
            return window->isVisible() && repaints && repaints->isDirty();
        });
    });
}
