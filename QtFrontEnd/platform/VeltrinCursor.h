#pragma once

#include <qpa/qplatformcursor.h>

#include <QCursor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWindow>

class QPainter;
class VeltrinFbScreen;

// The pointer of the front end's screen, drawn by software into the composed
// screen image: the unit has no pointing device, but the keypad moves the
// pointer (QCursor::setPos) to mark a caliper's moving end, and it belongs in
// the overlay like anything else on the screen.
//
// It shows from its first move on, in the shape set on the window under it
// (an arrow where the window set none; a blank cursor draws nothing), unless
// it was hidden since its last move. Every move or change of shape marks the
// old and the new place dirty, so the screen's redraw (and the overlay export
// hanging on it) covers both, and the screen reports when the pointer starts
// or stops showing or shows another shape (pointerChanged). A move is
// delivered to the window under the pointer as a pointer move without
// buttons, as a mouse would deliver it.
class VeltrinCursor : public QPlatformCursor
{
public:
    explicit VeltrinCursor(VeltrinFbScreen *screen);

    void changeCursor(QCursor *cursor, QWindow *window) override;
    QPoint pos() const override { return m_pos; }
    void setPos(const QPoint &pos) override;

    // Whether the pointer is drawn: it has been moved, is not hidden, and the
    // window under it shows a shape.
    bool isShown() const;
    // The shape drawn now; Qt::BlankCursor while nothing is drawn.
    Qt::CursorShape shownShape() const;
    // Takes the pointer off the screen, whatever shape the window under it
    // shows, until it moves or show() gives it back.
    void hide();
    void show();
    // The screen area the pointer covers now; empty while it is not shown.
    QRect area() const;
    // Draws the pointer, clipped to the painter's clip.
    void draw(QPainter &painter) const;
    // A window left the screen: its shape is forgotten.
    void forgetWindow(QWindow *window);
    // The window under the pointer may have changed (a window was added,
    // removed, raised or lowered): it is told the pointer entered it.
    void windowStackChanged();

private:
    Qt::CursorShape shapeUnder() const;
    const QCursor *cursorUnder() const;
    QRect areaOf(Qt::CursorShape shape, const QCursor *cursor) const;
    void markDirty(const QRect &rect);
    // Runs change, then marks the area before it and the area now dirty and
    // reports a change of what is drawn.
    template <typename Change>
    void changing(Change &&change)
    {
        const QRect before = area();
        const Qt::CursorShape shapeBefore = shownShape();
        change();
        markDirty(before);
        markDirty(area());
        if (shownShape() != shapeBefore)
            reportChange();
    }
    void reportChange();
    void enterWindowUnder();

    VeltrinFbScreen *m_screen;
    QPoint m_pos;
    bool m_moved = false;
    bool m_hidden = false;
    QHash<QWindow *, QCursor> m_cursors;
    QPointer<QWindow> m_windowUnder;
};
