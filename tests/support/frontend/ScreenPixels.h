#pragma once

#include "VeltrinFbScreen.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformbackingstore.h>

// For tests on the front end's own screen (they link veltrin_platform and
// Qt's private Gui): of rect (in window's coordinates), the pixels the screen shows otherwise than window painted
// them; -1 while the window has not yet painted all of rect opaquely.
// Where a window is opaque, the screen shows its pixels as they are unless
// a window above it covers them.
inline int pixelsNotShown(QWidget *window, const QRect &rect)
{
    const QImage own = window->backingStore()->handle()->toImage();
    const QImage &screen = VeltrinFbScreen::primary()->image();
    const QPoint origin = window->windowHandle()->geometry().topLeft();
    if (rect.isEmpty() || !own.rect().contains(rect) || !screen.rect().contains(rect.translated(origin)))
        return -1;
    int differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb painted = own.pixel(x, y);
            if (qAlpha(painted) != 255)
                return -1;
            differing += screen.pixel(origin + QPoint(x, y)) != painted ? 1 : 0;
        }
    }
    return differing;
}

// The same of all of window.
inline int pixelsNotShown(QWidget *window)
{
    return pixelsNotShown(window, window->rect());
}

// The same of a widget within its window (the soft-key bar along the main
// window's bottom).
inline int pixelsNotShownOf(QWidget *widget)
{
    return pixelsNotShown(widget->window(), QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
}

// How often a widget was painted, as an event filter on it.
struct PaintCount : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// What the screen shows of widget once widget painted itself more than
// paints times (painted counting) and the screen shows what it painted;
// null when that did not come within timeoutMs, which only stops a hang.
inline QImage shownOnScreen(QWidget *widget, const PaintCount &painted, int paints, int timeoutMs)
{
    if (!QTest::qWaitFor([&] { return painted.count > paints; }, timeoutMs))
        return QImage();
    QWidget *window = widget->window();
    const QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!QTest::qWaitFor([&] { return pixelsNotShown(window, rect) == 0; }, timeoutMs))
        return QImage();
    return VeltrinFbScreen::primary()->image().copy(rect.translated(window->windowHandle()->geometry().topLeft()));
}
