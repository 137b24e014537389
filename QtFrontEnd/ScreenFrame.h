#pragma once

#include <QPoint>
#include <QSize>

class LumoMenuBar;
class OnscreenKeyboard;
class QWidget;

// What the soft-key and dialog framework needs of the screen it runs in,
// registered from above: the top-level window that parents every dialog
// window and gives them their place, the on-screen keyboard of text fields,
// the thumbnail bar of the small screen and the image area that is redrawn
// when a dialog window over it goes away. The main window attaches itself
// when it is made, the image area when it is made; until then the frame is
// the model's screen with nothing on it.
class ScreenFrame
{
public:
    // lumoBar may be null: most models have no thumbnail bar.
    static void attach(QWidget *window, OnscreenKeyboard *keyboard, LumoMenuBar *lumoBar);
    static void setImageArea(QWidget *area);

    // The parent of dialog windows; null before a window attached.
    static QWidget *window();
    // The window's size; the model's screen before a window attached.
    static QSize size();
    // A point of the window in screen coordinates.
    static QPoint mapToGlobal(const QPoint &pos);
    static OnscreenKeyboard *onscreenKeyboard();
    static LumoMenuBar *lumoBar();
    // Schedules a repaint of the image area, if there is one.
    static void updateImageArea();
};
