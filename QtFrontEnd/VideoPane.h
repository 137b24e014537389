#pragma once

#include "Qdm_Types.h"
#include "VideoPaneDrawing.h"

#include <QCursor>
#include <QWidget>

class QTimer;

// The widget over the ultrasound image. It paints no background (the image
// shows through): only the live-location bar of the dual view and, through
// its drawing host, every overlay drawing. It owns the image area's pointer:
// blank while a drawing steals it, hidden after two seconds without movement
// (a cross stays), whatever shows it on the screen; a move goes to the
// selected drawing, a left click acts as the select key.
class VideoPane : public QWidget
{
    Q_OBJECT

public:
    // Made on first use, without a parent; the main window lays it out.
    static VideoPane *Instance();

    // The drawings over the image: VideoPane::Instance()->drawing.
    VideoPaneDrawing drawing;

    // How long the pointer stays without movement.
    static constexpr int kInactivityMs = 2000;

public Q_SLOTS:
    void setViewMode(int mode);
    // Where the live image is (ULTRASOUND_SCREEN_LOCATION): the whole screen
    // gives the whole pane the focus; the first move into the dual view
    // gives it to the left half, whichever half the live image takes.
    void setLiveLocation(int location);
    void setFocusLocation(Qdm_ScreenLocation_t location);
    // Which half holds the live image in the dual view (whole otherwise).
    Qdm_ScreenLocation_t focusLocation() const { return m_focusLocation; }
    void setMModePosition(int position);
    void scaleChanged(int scale);
    // The idle time is over: the pane's pointer goes unless it is the cross,
    // and so does whatever else the screen shows of the pointer.
    void CursorInactivityTimeout();
    void CursorActivity();
    // Blanks the pointer at once and lets the screen redraw, so that the
    // next screen capture holds no pointer.
    // Nothing is placed or pointed at any more (the exam the drawings were
    // of ended): the pointer goes at once, a caliper's cross too, and the
    // next move brings back the arrow.
    void DropCursor();
    void HideCursor();
    // Shows cursor and keeps it as the shape activity brings back; a shape
    // that shows goes after the idle time, as after a move.
    void SetActiveCursor(QCursor cursor);

public:
    QCursor activeCursor() const { return m_activeCursor; }

Q_SIGNALS:
    // The pointer moved over the image: activity, as a key press is.
    void pointerActive();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    VideoPane();

    // The screen shows the pointer again, or in another shape: the idle time
    // starts again.
    void screenPointerChanged();

    // The last view mode received, for the whole class: a repeated value
    // repaints nothing.
    static int s_viewMode;

    Qdm_ScreenLocation_t m_focusLocation = QDM_SCREEN_LOCATION_WHOLE;
    QTimer *m_inactivityTimer;
    QCursor m_activeCursor{Qt::ArrowCursor};
};
