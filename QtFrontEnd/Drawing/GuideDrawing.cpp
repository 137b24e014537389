/*
 * Keeps the needle guide's position and angle in step with their settings and paints the line they
 * give. Keys and pointer steps go through move and rotate, which change the member, deal with the
 * setting and repaint where the line was and is. No line is stored: painting, repaint regions and
 * the bounding rectangle each recompute it from the members and the current image area, so a
 * region for erasing has to be taken before a member changes.
 */
#include "GuideDrawing.h"

#include "KeyContainer.h"
#include "Settings.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
using S = Cfg_Settings;

bool guideSwitchedOn()
{
    return Settings::value(S::NEEDLE_GUIDE).toString().toLower() == QLatin1String("on");
}
} // namespace

GuideDrawing::GuideDrawing(QWidget *parent, QPoint start) : Drawing(parent, start)
{
    // Calls the base directly because the override of setVisible would keep the guide shown while
    // NEEDLE_GUIDE is on.
    Drawing::setVisible(false);
    setSelectable(false);
    setStealMousePointer(false);
    Settings::monitor(S::GUIDE_ANGLE, this, SLOT(angleChanged(int)), true);
    Settings::monitor(S::GUIDE_POSITION, this, SLOT(positionChanged(int)), true);
    Settings::monitor(S::NEEDLE_GUIDE, this, SLOT(visibilityChanged(QString)), true);
}

void GuideDrawing::visibilityChanged(QString text)
{
    // Decides from the text passed in, again through the base. The line's region is repainted
    // whether the guide appears or disappears, so switching it off also erases it.
    Drawing::setVisible(text.toLower() == QLatin1String("on"));
    if (parentWidget())
        parentWidget()->update(lineRegion());
}

void GuideDrawing::positionChanged(int position)
{
    m_position = position;
}

void GuideDrawing::angleChanged(int angle)
{
    m_angle = angle;
}

void GuideDrawing::setVisible(bool visible)
{
    Drawing::setVisible(guideSwitchedOn() || visible);
}

QRegion GuideDrawing::lineRegion() const
{
    // Pieces of the line each at most kPiece pixels high, each piece's
    // bounding rectangle widened by the pen and its rounding, as the
    // bounding rectangle is.
    constexpr int kPiece = 16;
    const QLine l = line(m_position, m_angle);
    const int rows = qAbs(l.dy());
    // Rounds up, so 100 rows give 7 pieces of about 14 pixels; a horizontal line has 0 rows and
    // still gets one piece.
    const int pieces = qMax(1, (rows + kPiece - 1) / kPiece);
    QRegion region;
    for (int i = 0; i < pieces; ++i) {
        const QPointF a = QPointF(l.p1()) + QPointF(l.dx(), l.dy()) * (double(i) / pieces);
        const QPointF b = QPointF(l.p1()) + QPointF(l.dx(), l.dy()) * (double(i + 1) / pieces);
        // A line leaning to the left gives a rectangle of negative width, which normalized() turns
        // round before it is widened.
        region += QRectF(a, b).normalized().toAlignedRect().adjusted(-3, -3, 3, 3);
    }
    return region;
}

void GuideDrawing::repaintChange(const QRegion &before)
{
    if (parentWidget() && visible())
        parentWidget()->update(before + lineRegion());
    else if (parentWidget())
        parentWidget()->update(before);
}

void GuideDrawing::move(int dx)
{
    // Taken before m_position changes, since lineRegion reads the members; later it would miss the
    // old place.
    const QRegion before = lineRegion();
    const int half = parentWidget() ? parentWidget()->width() / 2 : 0;
    // In a pane 800 wide the position stays within -400 to 400. Without a parent the range shrinks
    // to 0.
    m_position = qBound(-half, m_position + dx, half);
    Settings::setValue(S::GUIDE_POSITION, m_position, Ctl_MsgPayload::APPLY_NORMAL);
    repaintChange(before);
}

void GuideDrawing::rotate(int delta)
{
    const QRegion before = lineRegion();
    m_angle = Settings::adjustValue(S::GUIDE_ANGLE, delta);
    repaintChange(before);
}

QLine GuideDrawing::line(int position, int angle) const
{
    const QRectF area = ultrasoundImageArea();
    const double left = area.left();
    const double top = area.top();
    const double right = left + area.width();
    const double bottom = top + area.height();
    double cx = area.center().x() + position;
    const double cy = area.center().y();
    // The position is bounded by the pane, not the image, so the centre can still fall outside the
    // image here.
    if (cx <= left)
        cx = left + 1;
    if (cx >= right)
        cx = right - 1;
    // A vertical line has no finite slope below, as tan(0) is 0.
    if (angle == 0)
        return QLine(int(cx), int(top), int(cx), int(bottom));

    // Rows per column. Each end starts at a side edge and is pulled back along the slope if it
    // passes the top or bottom. For an image 600 x 400 at the origin, position 0 and angle 30, g
    // is 1.73 and the right end would lie 520 rows below the centre; cut to 200 rows it is 115
    // columns out, giving (184, 0) to (415, 400).
    const float g = float(1 / std::tan(angle * M_PI / 180));
    double dx = right - cx;
    double dy = dx * g;
    double dxLeft = left - cx;
    double dyLeft = dxLeft * g;
    if (g < 0) {
        // Rising to the right: the right end is the upper one.
        if (cy + dy < top) {
            dy = top - cy;
            dx = dy / g;
        }
        if (cy + dyLeft > bottom) {
            dyLeft = bottom - cy;
            dxLeft = dyLeft / g;
        }
        return QLine(int(cx + dx), int(cy + dy), int(cx + dxLeft), int(cy + dyLeft));
    }
    if (cy + dy > bottom) {
        dy = bottom - cy;
        dx = dy / g;
    }
    if (cy + dyLeft < top) {
        dyLeft = top - cy;
        dxLeft = dyLeft / g;
    }
    return QLine(int(cx + dxLeft), int(cy + dyLeft), int(cx + dx), int(cy + dy));
}

void GuideDrawing::subPaint(QPainter &painter)
{
    if (visible())
        painter.drawLine(line(m_position, m_angle));
}

QRegion GuideDrawing::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // The first event only sets the reference point; there is no earlier pointer position to
    // measure from.
    if (m_firstMove) {
        m_firstMove = false;
        m_lastPosition = at;
        return QRegion();
    }
    const QPoint delta = at - m_lastPosition;
    if (delta.x() != 0)
        move(delta.x());
    if (delta.y() != 0) {
        // One unit per 5 pixels, but at least one: 12 pixels turn by 2, 3 pixels by 1. Downward
        // motion increases the angle.
        const int turn = qMax(qAbs(delta.y()) / 5, 1);
        rotate(delta.y() > 0 ? turn : -turn);
    }
    if (parentWidget())
        QCursor::setPos(parentWidget()->mapToGlobal(kPointerHome));
    // Must match the point the pointer was just put back to, or the jump itself would count as
    // motion at the next event.
    m_lastPosition = kPointerHome;
    // Empty because move and rotate have already asked the parent to repaint.
    return QRegion();
}

bool GuideDrawing::keyPress(int key, int)
{
    switch (key) {
    case Qt::Key_Up: rotate(1); return true;
    case Qt::Key_Down: rotate(-1); return true;
    case Qt::Key_Right: move(1); return true;
    case Qt::Key_Left: move(-1); return true;
    case KeyContainer::Key_Select:
        setStealMousePointer(!stealMousePointer());
        if (parentWidget())
            parentWidget()->update(lineRegion());
        return true;
    default: return false;
    }
}

QRect GuideDrawing::boundingRect() const
{
    const QLine l = line(m_position, m_angle);
    return QRect(QPoint(qMin(l.x1(), l.x2()), qMin(l.y1(), l.y2())), QPoint(qMax(l.x1(), l.x2()), qMax(l.y1(), l.y2())))
        .adjusted(-2, -2, 2, 2);
}

QPen GuideDrawing::defaultPen() const
{
    QPen pen(QColor(Qt::darkRed), 2);
    // Dash lengths count in pen widths, so with a width of 2 this is 8 pixels drawn and 20 left
    // out.
    pen.setDashPattern({4, 10});
    return pen;
}
