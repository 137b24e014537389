/*
 * Keeps one process-wide record of the screen's widgets, filled by the two registering calls and
 * read by the rest. The record holds guarded pointers and owns nothing: a widget that is destroyed
 * reads as null from then on, so its callers must test for null.
 */
#include "ScreenFrame.h"

#include "LumoMenuBar.h"
#include "OnscreenKeyboard.h"
#include "Veltrin.h"

#include <QPointer>
#include <QWidget>

namespace {
struct Frame {
    QPointer<QWidget> window;
    QPointer<OnscreenKeyboard> keyboard;
    QPointer<LumoMenuBar> lumoBar;
    QPointer<QWidget> imageArea;
};

Frame &frame()
{
    static Frame registered;
    return registered;
}
} // namespace

void ScreenFrame::attach(QWidget *window, OnscreenKeyboard *keyboard, LumoMenuBar *lumoBar)
{
    frame().window = window;
    frame().keyboard = keyboard;
    frame().lumoBar = lumoBar;
}

void ScreenFrame::setImageArea(QWidget *area)
{
    frame().imageArea = area;
}

QWidget *ScreenFrame::window()
{
    return frame().window;
}

QSize ScreenFrame::size()
{
    if (const QWidget *window = frame().window)
        return window->size();
    return QSize(Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
}

QPoint ScreenFrame::mapToGlobal(const QPoint &pos)
{
    if (const QWidget *window = frame().window)
        return window->mapToGlobal(pos);
    // Without a window there is no offset to add: the point (10, 20) comes back as (10, 20).
    return pos;
}

OnscreenKeyboard *ScreenFrame::onscreenKeyboard()
{
    return frame().keyboard;
}

LumoMenuBar *ScreenFrame::lumoBar()
{
    return frame().lumoBar;
}

void ScreenFrame::updateImageArea()
{
    if (QWidget *area = frame().imageArea)
        area->update();
}
