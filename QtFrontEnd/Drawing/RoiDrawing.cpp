/*
 * Holds the colour box as four edges in millionths of the image, and turns input into edge changes
 * and edges into an outline. Keys and pointer go through move() or changeSize(), which hand a
 * fresh frame() and the edges to the RoiGeometry functions, restart the write timer and repaint
 * the old and new places. timeout() later stores the edges and sends them to the control manager.
 * Steering changes arrive in setAngle() and can shift the edges too. Without image geometry the
 * box is neither painted, stepped nor written.
 */
#include "RoiDrawing.h"

#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "KeyContainer.h"
#include "LineDrawing.h"
#include "Settings.h"

#include <QCursor>
#include <QHash>
#include <QLine>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>

#include <cmath>
#include <tuple>

namespace {
using S = Cfg_Settings;

constexpr int kWriteDelayMs = 500;

// Read at every call, so changed limits count from the next step or repaint. Limits without a
// usable grid are returned all the same, and the geometry functions then only clamp to them.
RoiLimits liveLimits(S::SettingId id)
{
    const S::SettingLimits limits = Settings::limits(id);
    RoiLimits roi{limits.minimum(), limits.maximum(), limits.step()};
    if (!roi.usable()) {
        // Said once for each new set of such limits: the box is painted and
        // stepped many times over while the control manager reports them.
        static QHash<int, std::tuple<int, int, int>> reported;
        const auto now = std::make_tuple(roi.minimum, roi.maximum, roi.step);
        // The contains() test matters for limits of 0, 0 and 0: value() gives the same tuple for a
        // setting not yet reported, and the warning would be lost.
        if (reported.value(id) != now || !reported.contains(id)) {
            reported.insert(id, now);
            CPF_LOG(WARN, "Drawing/RoiDrawing.cpp")
                << "limits of " << S::settingName(id) << " give no step grid (minimum " << roi.minimum << ", maximum "
                << roi.maximum << ", step " << roi.step << "): the box edge is only clamped";
        }
    }
    return roi;
}

RoiStep coreMode(RoiDrawing::StepMode mode)
{
    return mode == RoiDrawing::Snapped ? RoiStep::Snapped : RoiStep::Quarter;
}

bool finite(float value)
{
    return std::isfinite(value);
}
} // namespace

// With a step of 1000, 1499 falls to 1000 and 1500 rises to 2000, before the limits clamp the
// result.
int snapRoiValue(Cfg_Settings::SettingId id, int value)
{
    return snapRoiValue(liveLimits(id), value);
}

// With a step of 1000 and a value of 1100, two snapped steps give 3000 and two quarter steps give
// 1600. When a limit stops the move, value is left at that limit.
bool stepRoiValue(Cfg_Settings::SettingId id, int &value, int n, RoiDrawing::StepMode mode)
{
    return stepRoiValue(liveLimits(id), value, n, coreMode(mode));
}

float roiFraction(Cfg_Settings::SettingId id, int value)
{
    return roiFraction(liveLimits(id), value);
}

float radiansToDegrees(float radians)
{
    return radians * 180 / 3.1415927f;
}

float radius(const QPointF &centre, const QPointF &point)
{
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    return float(std::sqrt(dx * dx + dy * dy));
}

// The arc tangent measures from the vertical, and taking off 90 turns it into drawArc's angle,
// which is 0 at three o'clock and grows counter-clockwise. A point straight below gives -90; one
// equally far right and below gives -45. The quotient cannot tell a point from its opposite across
// the centre, so drawRoiArc() adds the half turn for points above.
float boxAngle(const QPointF &centre, const QPointF &point)
{
    const float dx = float(point.x() - centre.x());
    const float dy = float(point.y() - centre.y());
    // Level with the centre the quotient is infinite: its arc tangent is a
    // quarter turn either way.
    const float atanOf = dy != 0 ? std::atan(dx / dy) : dx > 0 ? 1.5707964f : dx < 0 ? -1.5707964f : 0.0f;
    return radiansToDegrees(atanOf) - 90;
}

void drawRoiArc(QPainter &painter, const QPointF &centre, const QPointF &from, const QPointF &to)
{
    // Only from sets the radius; to gives no more than the direction in which the arc ends.
    const float r = radius(centre, from);
    const QRectF square(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    float start = boxAngle(centre, from);
    if (from.y() < centre.y())
        start += 180;
    // The half turn is left out of both angles, so it cancels when both ends lie on the same side
    // of the centre.
    const float span = boxAngle(centre, to) - boxAngle(centre, from);
    // drawArc() counts in sixteenths of a degree: 45 degrees are 720.
    painter.drawArc(square, int(start * 16), int(span * 16));
}

RoiDrawing::RoiDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start), m_regionCache(parent, RegionCache::UpdateBoundingRect), m_lastPosition(start)
{
    m_edges.left = snapRoiValue(S::P1_ROI, Settings::value(S::P1_ROI).toInt());
    m_edges.top = snapRoiValue(S::R1_ROI, Settings::value(S::R1_ROI).toInt());
    m_edges.right = snapRoiValue(S::P2_ROI, Settings::value(S::P2_ROI).toInt());
    m_edges.bottom = snapRoiValue(S::R2_ROI, Settings::value(S::R2_ROI).toInt());
    // Already as setAngle keeps it (turned round on a flipped image), so that
    // STEER's first delivery below finds the box where it is and leaves it
    // there instead of moving it every time the box is made.
    m_steer = roiSteerFor(frame(), Settings::value(S::STEER).toInt());

    // Must exist before STEER is monitored below, because setAngle() may start it.
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(kWriteDelayMs);
    connect(m_writeTimer, &QTimer::timeout, this, &RoiDrawing::timeout);

    setStealMousePointer(true);
    Settings::monitor(S::SCANNING_FROZEN, this, SLOT(scanStateChanged(int)), true);
    Settings::monitor(S::STEER, this, SLOT(setAngle(int)), true);
}

// A snapshot for one calculation. Whatever a geometry function changes in it, such as the steering
// in setAngle(), has to be copied back by the caller.
RoiFrame RoiDrawing::frame() const
{
    RoiFrame f;
    f.area = ultrasoundImageArea();
    f.shape = m_shape;
    f.scanDirection = Settings::value(S::SCAN_DIRECTION).toInt();
    f.steer = m_steer;
    f.left = liveLimits(S::P1_ROI);
    f.right = liveLimits(S::P2_ROI);
    f.top = liveLimits(S::R1_ROI);
    f.bottom = liveLimits(S::R2_ROI);
    return f;
}

bool RoiDrawing::hasGeometry() const
{
    if (!frame().hasArea())
        return false;
    // The straight-sided shapes are laid out from the image area alone; the sector also needs its
    // apex, radii and opening.
    if (m_shape != Sector)
        return true;
    QPoint apex;
    float r1 = 0;
    float r2 = 0;
    float alpha = 0;
    getSectorParams(apex, r1, r2, alpha);
    // An empty or inverted ring counts as no geometry, as does an opening of 0 or a full turn, so
    // subPaint() has a real span to interpolate across.
    return finite(r1) && finite(r2) && finite(alpha) && r2 > r1 && alpha > 0 && alpha < 360 && std::fabs(r2) < 1e6f;
}

bool RoiDrawing::writePending() const
{
    return m_writeTimer->isActive();
}

// The caller must take before ahead of its change; the union then clears the old outline and
// paints the new one.
void RoiDrawing::repaintChange(const QRect &before)
{
    repaintPane(before.united(boundingRect()));
}

// The edges keep their numbers but change meaning: for a sector they are fractions of the opening
// and of the depth between the radii, otherwise of the image's width and height.
void RoiDrawing::setShape(RoiShape shape)
{
    const QRect before = boundingRect();
    m_shape = shape;
    repaintChange(before);
}

bool RoiDrawing::move(int dx, int dy, StepMode mode)
{
    // Before the image geometry arrives there is nowhere to move the box to.
    if (!hasGeometry())
        return false;
    const QRect before = boundingRect();
    const bool moved = moveRoi(frame(), m_edges, dx, dy, coreMode(mode));
    // Started even when the result is false, since one axis may have moved while the other was
    // stopped, or the box may have been pushed back into the image.
    m_writeTimer->start();
    repaintChange(before);
    return moved;
}

// Sideways steps go to the right edge. One that would close the box is held at one step of width
// and still counts as done, because the result tells only of the setting limits.
bool RoiDrawing::changeSize(int dx, int dy, StepMode mode)
{
    if (!hasGeometry())
        return false;
    const QRect before = boundingRect();
    const bool changed = changeRoiSize(frame(), m_edges, dx, dy, coreMode(mode));
    m_writeTimer->start();
    repaintChange(before);
    return changed;
}

QRect RoiDrawing::baseROI() const
{
    // The leading :: is needed: without it the name would find this member, which takes no
    // arguments.
    return ::baseROI(frame(), m_edges);
}

QRectF RoiDrawing::baselineLimitedArea(const QRectF &area, const QRectF &box) const
{
    return ::baselineLimitedArea(frame(), area, box);
}

void RoiDrawing::setAngle(int steer)
{
    const QRect before = boundingRect();
    RoiFrame f = frame();
    // A shift of the edges is worked out from pixel positions, so without an image only the angle
    // is recorded.
    if (!hasGeometry()) {
        m_steer = roiSteerFor(f, steer);
        repaintChange(before);
        return;
    }
    const bool moved = setRoiAngle(f, m_edges, steer);
    m_steer = f.steer;
    // True only on a flipped image whose angle changed, where the edges were stepped to make up
    // for the slant. Otherwise the edges are untouched and there is nothing to write.
    if (moved)
        m_writeTimer->start();
    repaintChange(before);
}

void RoiDrawing::timeout()
{
    // Edges laid on no image are nobody's choice: nothing is stored.
    if (!hasGeometry())
        return;
    // Stored unsnapped, so after pointer moves the values may lie between grid points; the
    // constructor snaps them when it reads them back.
    Settings::setValue(S::P1_ROI, m_edges.left, Ctl_MsgPayload::APPLY_STORE);
    Settings::setValue(S::P2_ROI, m_edges.right, Ctl_MsgPayload::APPLY_STORE);
    Settings::setValue(S::R1_ROI, m_edges.top, Ctl_MsgPayload::APPLY_STORE);
    Settings::setValue(S::R2_ROI, m_edges.bottom, Ctl_MsgPayload::APPLY_STORE);
    // The control manager applies the box from the snapped edges; its
    // answer's status tells nothing the box could act on.
    Ctl_MgrIf::Instance()->setRoi(snapRoiValue(S::P1_ROI, m_edges.left), snapRoiValue(S::P2_ROI, m_edges.right),
        snapRoiValue(S::R1_ROI, m_edges.top), snapRoiValue(S::R2_ROI, m_edges.bottom));
}

void RoiDrawing::scanStateChanged(int frozen)
{
    const bool live = frozen == 0;
    if (live == m_live)
        return;
    m_live = live;
    // Frozen, the box lets go of the pointer but remembers whether it had
    // it; live again, it takes it back.
    Drawing::setStealMousePointer(live && m_wantsPointer);
}

void RoiDrawing::setStealMousePointer(bool steal)
{
    m_wantsPointer = steal;
    Drawing::setStealMousePointer(steal);
}

// True means the key was used, even if a limit stopped the box; a frozen box leaves every key to
// others.
bool RoiDrawing::keyPress(int key, int step)
{
    if (!m_live)
        return false;
    if (key == KeyContainer::Key_Select) {
        // Return switches between moving and resizing; it never lets go.
        if (stealMousePointer()) {
            m_resizeMode = !m_resizeMode;
        } else {
            // Taking the pointer back starts in resize mode, whatever the mode was before.
            setStealMousePointer(true);
            m_resizeMode = true;
        }
        // The pen depends on the mode and on holding the pointer, so the outline must be repainted
        // though no edge moved.
        repaintPane(boundingRect());
        return true;
    }
    switch (key) {
    case Qt::Key_Left: m_resizeMode ? changeSize(-step, 0, Snapped) : move(-step, 0, Snapped); return true;
    case Qt::Key_Right: m_resizeMode ? changeSize(step, 0, Snapped) : move(step, 0, Snapped); return true;
    // Up makes the box taller, as it moves it up.
    case Qt::Key_Up: m_resizeMode ? changeSize(0, step, Snapped) : move(0, -step, Snapped); return true;
    case Qt::Key_Down: m_resizeMode ? changeSize(0, -step, Snapped) : move(0, step, Snapped); return true;
    default: return false;
    }
}

QRegion RoiDrawing::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_live)
        return QRegion();
    const QPoint at = event->position().toPoint();
    // The first event has no earlier position to measure from, so it only sets the reference.
    if (m_firstMove) {
        m_firstMove = false;
        m_lastPosition = at;
        return QRegion();
    }
    if (at == m_lastPosition)
        return QRegion();
    const QPoint delta = at - m_lastPosition;
    // A pixel of the pointer is a quarter step.
    const bool done = m_resizeMode ? changeSize(delta.x(), delta.y(), Quarter) : move(delta.x(), delta.y(), Quarter);
    // Kept up to date after a refused step too, so that the next motion is measured from here and
    // not added to the refused one.
    m_lastPosition = at;
    // A refused step leaves the pointer where it is.
    if (done && parentWidget()) {
        QCursor::setPos(parentWidget()->mapToGlobal(kPointerHome));
        // Putting the cursor back can itself bring a move event. Its position then equals
        // m_lastPosition and it is dropped above, where otherwise it would undo the motion just
        // made.
        m_lastPosition = kPointerHome;
    }
    return QRegion();
}

QPolygon RoiDrawing::outline() const
{
    if (m_shape == Sector || !hasGeometry())
        return QPolygon();
    const QRect r = baseROI();
    // Corners use left + width because QRect::right() is one less: left 100 and width 50 give a
    // corner at 150, while right() is 149. This matches what drawRect() outlines for the plain
    // rectangle.
    QPoint topLeft(r.left(), r.top());
    QPoint topRight(r.left() + r.width(), r.top());
    QPoint bottomRight(r.left() + r.width(), r.top() + r.height());
    QPoint bottomLeft(r.left(), r.top() + r.height());
    if (m_shape == Parallelogram) {
        // The sideways slant over the box's height: 200 pixels at 10 degrees give 34.
        const int s = int(std::trunc(r.height() * frame().steerSine()));
        // On a flipped image baseROI() has already moved the rectangle left by the slant, so
        // shifting the top corners back puts them where the left and right edges say, and the
        // bottom carries the slant.
        if (frame().flipped()) {
            topLeft.rx() += s;
            topRight.rx() += s;
        } else {
            bottomLeft.rx() += s;
            bottomRight.rx() += s;
        }
    }
    // The first corner is repeated because a polyline does not close itself.
    return QPolygon({topLeft, topRight, bottomRight, bottomLeft, topLeft});
}

void RoiDrawing::subPaint(QPainter &painter)
{
    if (!hasGeometry())
        return;
    painter.setBrush(Qt::NoBrush);
    if (m_shape == Sector) {
        QPoint apex;
        float r1 = 0;
        float r2 = 0;
        float alpha = 0;
        getSectorParams(apex, r1, r2, alpha);
        // Depth runs between the two radii: with r1 100, r2 500 and a fraction of 0.25 the inner
        // radius is 200.
        const float inner = r1 + (r2 - r1) * roiFraction(S::R1_ROI, m_edges.top);
        const float outer = r1 + (r2 - r1) * roiFraction(S::R2_ROI, m_edges.bottom);
        // Angles count from the middle of the opening: with alpha 60, a fraction of 0.25 gives -15
        // degrees.
        const float leftAngle = -alpha / 2 + roiFraction(S::P1_ROI, m_edges.left) * alpha;
        const float rightAngle = -alpha / 2 + roiFraction(S::P2_ROI, m_edges.right) * alpha;
        // The rays as the scan-line cursors draw them for sector probes.
        const QLine leftRay = LineDrawing::getSectorLine(apex, inner, outer, float(degreesToRadians(leftAngle)));
        const QLine rightRay = LineDrawing::getSectorLine(apex, inner, outer, float(degreesToRadians(rightAngle)));
        painter.drawLine(leftRay);
        painter.drawLine(rightRay);
        drawRoiArc(painter, apex, leftRay.p1(), rightRay.p1());
        drawRoiArc(painter, apex, leftRay.p2(), rightRay.p2());
    } else if (m_shape == Parallelogram) {
        painter.drawPolyline(outline());
    } else {
        painter.drawRect(baseROI());
    }
    m_regionCache.set(boundingRect());
}

QRect RoiDrawing::boundingRect() const
{
    // A sector claims the whole pane, so its rays and arcs need no bounds of their own.
    if (m_shape == Sector)
        return parentWidget() ? parentWidget()->rect() : QRect();
    QRect r = baseROI();
    if (m_shape == Parallelogram) {
        // The same slant as in outline(): positive widens the rectangle to the right, negative to
        // the left.
        const int shift = int(std::trunc(r.height() * frame().steerSine()));
        if (shift > 0)
            r.setRight(r.right() + shift);
        else
            r.setLeft(r.left() + shift);
    }
    // Right and bottom need the larger margin, as the drawn corners already lie one pixel beyond
    // QRect's own right and bottom.
    return r.adjusted(-2, -2, 4, 4);
}

QPen RoiDrawing::defaultPen() const
{
    return getDopplerPen(stealMousePointer() && selected(), m_resizeMode);
}
