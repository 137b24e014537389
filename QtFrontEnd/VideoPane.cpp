#include "VideoPane.h"

#include "Drawing.h"
#include "KeyContainer.h"
#include "OemConfig.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "VeltrinFbScreen.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
using S = Cfg_Settings;

// The pointer the screen shows; null on a platform other than the unit's.
VeltrinCursor *screenPointer()
{
    VeltrinFbScreen *screen = VeltrinFbScreen::primary();
    return screen ? screen->pointer() : nullptr;
}
} // namespace

int VideoPane::s_viewMode = 0;

VideoPane *VideoPane::Instance()
{
    static VideoPane *const pane = new VideoPane;
    return pane;
}

VideoPane::VideoPane() : QWidget(nullptr), drawing(this), m_inactivityTimer(new QTimer(this))
{
    m_inactivityTimer->setSingleShot(true);
    Settings::monitor(S::M_MODE_POS, this, SLOT(setMModePosition(int)), true);
    Settings::monitor(S::ULTRASOUND_SCALE, this, SLOT(scaleChanged(int)), true);
    Settings::monitor(S::ULTRASOUND_SCREEN_LOCATION, this, SLOT(setLiveLocation(int)), true);
    Settings::monitor(S::VIEW_MODE, this, SLOT(setViewMode(int)), true);
    connect(m_inactivityTimer, &QTimer::timeout, this, &VideoPane::CursorInactivityTimeout);
    // The screen may show the pointer again without a move or a shape of the
    // pane's: over a window that comes over it, or in the arrow of the
    // pane's window after a modal dialog blocked it. Whatever gave it back,
    // it goes after the idle time, as after a move.
    if (VeltrinFbScreen *screen = VeltrinFbScreen::primary())
        connect(screen, &VeltrinFbScreen::pointerChanged, this, [this] { screenPointerChanged(); });
    setMouseTracking(true);
    // Dialog windows over the image redraw it when they go.
    ScreenFrame::setImageArea(this);
}

void VideoPane::setViewMode(int mode)
{
    if (mode == s_viewMode)
        return;
    s_viewMode = mode;
    update();
}

void VideoPane::setLiveLocation(int location)
{
    if (location == QDM_SCREEN_LOCATION_WHOLE)
        m_focusLocation = QDM_SCREEN_LOCATION_WHOLE;
    else if ((location == QDM_SCREEN_LOCATION_LEFT || location == QDM_SCREEN_LOCATION_RIGHT)
        && m_focusLocation == QDM_SCREEN_LOCATION_WHOLE)
        m_focusLocation = QDM_SCREEN_LOCATION_LEFT;
    update();
}

void VideoPane::setFocusLocation(Qdm_ScreenLocation_t location)
{
    m_focusLocation = location;
    update();
}

void VideoPane::setMModePosition(int)
{
    update();
}

void VideoPane::scaleChanged(int)
{
    update();
}

void VideoPane::CursorInactivityTimeout()
{
    if (cursor().shape() != Qt::BlankCursor) {
        m_activeCursor = cursor();
        // A cross marks where a caliper is being placed: it stays.
        if (cursor().shape() != Qt::CrossCursor)
            setCursor(Qt::BlankCursor);
    }
    // What the screen shows besides the pane's own shape (the arrow of a
    // window over the image, or of the pane's window while a modal dialog
    // took the pointer from the pane) goes too; only a cross stays.
    if (VeltrinCursor *pointer = screenPointer(); pointer && pointer->shownShape() != Qt::CrossCursor)
        pointer->hide();
}

void VideoPane::screenPointerChanged()
{
    const VeltrinCursor *pointer = screenPointer();
    if (pointer && pointer->isShown())
        m_inactivityTimer->start(kInactivityMs);
}

void VideoPane::CursorActivity()
{
    if (cursor().shape() == Qt::BlankCursor)
        setCursor(m_activeCursor);
    Q_EMIT pointerActive();
    m_inactivityTimer->start(kInactivityMs);
}

void VideoPane::HideCursor()
{
    setCursor(Qt::BlankCursor);
    // Off the screen at once, whatever shape the window under it shows now:
    // the next capture holds no pointer.
    if (VeltrinCursor *pointer = screenPointer())
        pointer->hide();
    QCoreApplication::processEvents();
}

void VideoPane::DropCursor()
{
    m_inactivityTimer->stop();
    m_activeCursor = QCursor(Qt::ArrowCursor);
    setCursor(Qt::BlankCursor);
    if (VeltrinCursor *pointer = screenPointer())
        pointer->hide();
}

void VideoPane::SetActiveCursor(QCursor cursor)
{
    m_activeCursor = cursor;
    setCursor(cursor);
    // A pointer shown here goes after the idle time, as after a move: the
    // arrow a drawing gives back (a measurement saved, colour Doppler left)
    // would otherwise stay over the image and the dialogs until the next
    // move.
    if (cursor.shape() != Qt::BlankCursor) {
        if (VeltrinCursor *pointer = screenPointer())
            pointer->show();
        m_inactivityTimer->start(kInactivityMs);
    }
}

void VideoPane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The select key goes to the screen's window, as a key from the keypad
    // would: posted, to arrive after this click.
    QWidget *target = ScreenFrame::window();
    if (!target)
        return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, KeyContainer::Key_Select, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, KeyContainer::Key_Select, Qt::NoModifier));
}

void VideoPane::mouseMoveEvent(QMouseEvent *event)
{
    if (!Drawing::imageAreaWithheld())
        drawing.mouseMoveEvent(event);
    CursorActivity();
}

void VideoPane::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!Settings::fullscreen() && Settings::viewMode() == QDM_VIEW_MODE_DUAL) {
        const QColor colour = OemConfig::Instance()->getOemColor();
        painter.setPen(colour);
        painter.setBrush(colour);
        const int x = m_focusLocation == QDM_SCREEN_LOCATION_RIGHT ? width() / 2 : 0;
        painter.drawRect(x, height() - 5, width() / 2, 3);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    drawing.paint(painter, event->region());
}
