/*
 * Moves, resizes and paints a 4:3 box on a pane and turns it into a zoom request. Keys and pointer
 * moves both end in move() or changeSize(), which keep the box inside the pane, repaint its old
 * and new place and report whether they had to clamp. m_resizeMode picks between the two and also
 * feeds the pen. enable() starts a round in move mode; disable() ends it.
 */
#include "ZoomDrawing.h"

#include "Ctl_MgrIf.h"
#include "KeyContainer.h"
#include "Veltrin.h"
#include "VideoPane.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace {
VideoPaneDrawing *hostOf(QWidget *pane)
{
    auto *videoPane = qobject_cast<VideoPane *>(pane);
    return videoPane ? &videoPane->drawing : nullptr;
}
} // namespace

ZoomDrawing::ZoomDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start),
      m_position(parent->width() / 2, parent->height() / 2),
      m_lastPosition(start),
      m_regionCache(parent, RegionCache::UpdateBoundingRect)
{
    Drawing::setVisible(false);
    setStealMousePointer(false);
    // A zero step still runs the limits, so the starting box is checked against the pane's size at
    // once.
    changeSize(0, 0);
}

void ZoomDrawing::repaintChange(const QRect &before)
{
    repaintPane(before.united(boundingRect()));
}

void ZoomDrawing::enable()
{
    setStealMousePointer(true);
    // disable() leaves the mode as it was, so a box shown again could otherwise start in resize
    // mode.
    m_resizeMode = false;
    setSelectable(true);
    setVisible(true);
    if (VideoPaneDrawing *host = hostOf(parentWidget()))
        host->selectDrawing(this);
}

void ZoomDrawing::disable(bool zoomIn)
{
    setSelectable(false);
    setVisible(false);
    setSelected(false);
    if (VideoPaneDrawing *host = hostOf(parentWidget())) {
        Drawing *returnTo = returnToDrawing();
        if (!returnTo || !host->selectDrawing(returnTo))
            host->selectDrawing(-1);
    }
    // Sent before the size is reset below, because the request needs the box the user chose.
    if (zoomIn)
        Ctl_MgrIf::Instance()->zoom(m_position.x(), m_position.y(), m_width, m_height);
    else
        Ctl_MgrIf::Instance()->zoom(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
    m_zoomed = zoomIn;
    const QRect before = boundingRect();
    m_width = m_minimumWidth;
    m_height = m_minimumHeight;
    repaintChange(before);
}

bool ZoomDrawing::move(int dx, int dy)
{
    const QRect before = boundingRect();
    const int paneWidth = parentWidget()->width();
    const int paneHeight = parentWidget()->height();
    m_position += QPoint(dx, dy);
    bool clamped = false;
    // boundingRect() reaches 2 pixels beyond the box, so a corner at 2 puts its edge exactly at 0.
    if (m_position.x() <= 1) {
        m_position.setX(2);
        clamped = true;
    }
    if (m_position.y() <= 1) {
        m_position.setY(2);
        clamped = true;
    }
    // The same margin holds on the far side: in a pane 800 wide, a box 16 wide stops at x 782 and
    // its bounding rectangle ends at 800.
    if (m_position.x() + m_width + 1 >= paneWidth) {
        m_position.setX(paneWidth - m_width - 2);
        clamped = true;
    }
    if (m_position.y() + m_height + 1 >= paneHeight) {
        m_position.setY(paneHeight - m_height - 2);
        clamped = true;
    }
    repaintChange(before);
    return !clamped;
}

bool ZoomDrawing::changeSize(int dx, int dy)
{
    const QRect before = boundingRect();
    const int paneWidth = parentWidget()->width();
    const int paneHeight = parentWidget()->height();
    bool clamped = false;
    // The larger step leads and the other side follows from the ratio; on a tie dy leads. Integer
    // division drops the remainder: from 16 by 12, dx 1 gives 17 by 12, and another 1 gives 18 by
    // 13.
    if (qAbs(dy) < qAbs(dx)) {
        m_width += dx;
        m_height = m_width * 3 / 4;
    } else {
        m_height += dy;
        m_width = m_height * 4 / 3;
    }
    if (m_width < m_minimumWidth) {
        m_width = m_minimumWidth;
        m_height = m_minimumWidth * 3 / 4;
        clamped = true;
    }
    if (m_position.x() + m_width + 1 >= paneWidth) {
        m_width = paneWidth - (m_position.x() + 2);
        m_height = m_width * 3 / 4;
        clamped = true;
    }
    if (m_height < m_minimumHeight) {
        m_height = m_minimumHeight;
        m_width = m_minimumHeight * 4 / 3;
        clamped = true;
    }
    if (m_position.y() + m_height + 1 >= paneHeight) {
        m_height = paneHeight - (m_position.y() + 2);
        m_width = m_height * 4 / 3;
        clamped = true;
    }
    repaintChange(before);
    return !clamped;
}

bool ZoomDrawing::keyPress(int key, int)
{
    if (key == KeyContainer::Key_Select) {
        if (!m_resizeMode) {
            m_resizeMode = true;
        } else {
            if (VideoPaneDrawing *host = hostOf(parentWidget()))
                host->stopDrawing();
            disable(true);
        }
        // The pen depends on the mode, so the box needs redrawing even where it has not moved.
        repaintPane(boundingRect());
        return true;
    }
    // Every arrow press moves or resizes by one pixel; Up grows the box.
    switch (key) {
    case Qt::Key_Left: m_resizeMode ? changeSize(-1, 0) : move(-1, 0); return true;
    case Qt::Key_Right: m_resizeMode ? changeSize(1, 0) : move(1, 0); return true;
    case Qt::Key_Up: m_resizeMode ? changeSize(0, 1) : move(0, -1); return true;
    case Qt::Key_Down: m_resizeMode ? changeSize(0, -1) : move(0, 1); return true;
    default: return false;
    }
}

QRegion ZoomDrawing::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // The first event has no earlier one to measure from; it only sets the reference, so the box
    // does not jump.
    if (m_firstMove) {
        m_firstMove = false;
        m_lastPosition = at;
        return QRegion();
    }
    if (at == m_lastPosition)
        return QRegion();
    const QPoint delta = at - m_lastPosition;
    const bool unclamped = m_resizeMode ? changeSize(delta.x(), delta.y()) : move(delta.x(), delta.y());
    m_lastPosition = at;
    // After a clamped step the pointer stays where it is.
    if (unclamped && parentWidget()) {
        // Putting the pointer back keeps it from running out of room at the screen's edge. The
        // move event this causes arrives at kPointerHome, equals m_lastPosition and is dropped
        // above, so the step is not undone.
        QCursor::setPos(parentWidget()->mapToGlobal(kPointerHome));
        m_lastPosition = kPointerHome;
    }
    return QRegion();
}

void ZoomDrawing::subPaint(QPainter &painter)
{
    if (!visible())
        return;
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box());
    m_regionCache.set(boundingRect());
}

QRect ZoomDrawing::boundingRect() const
{
    return QRect(m_position.x() - 2, m_position.y() - 2, m_width + 4, m_height + 4);
}

QPen ZoomDrawing::defaultPen() const
{
    return getDopplerPen(stealMousePointer() && selected(), m_resizeMode);
}
