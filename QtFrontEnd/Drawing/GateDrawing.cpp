/*
 * Draws the sample volume on the steered scan line, with sweep time and velocity labels in the
 * strip modes, and lets keys or pointer move and resize it. Input goes through moveGate() and
 * resizeGate(), which change the position, m_depth and m_size at once, repaint, and restart the
 * write timer; timeout() then stores all three. Changed settings arrive through the watched slots,
 * and most of these only repaint, because the values are read again while painting. A frozen scan
 * takes no input and releases the pointer.
 */
#include "GateDrawing.h"

#include "DopplerGeometry.h"
#include "KeyContainer.h"
#include "Settings.h"
#include "Veltrin.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
using S = Cfg_Settings;
constexpr int kLabelPixels = 12;

int scanDirection()
{
    return Settings::value(S::SCAN_DIRECTION).toInt();
}

// The scan directions that mirror the image top to bottom: the gate's depth
// counts from the other end there.
bool upsideDown(int direction)
{
    return direction == 2 || direction == 3;
}
} // namespace

GateDrawing::GateDrawing(QWidget *parent, QPoint start)
    : LineDrawing(parent, start),
      m_depth(Settings::value(S::PWD_GATE_D).toInt()),
      m_size(Settings::value(S::PWD_GATE_S).toInt()),
      m_steer(Settings::value(S::STEER).toInt())
{
    setPosition(Settings::value(S::PWD_POSITION).toInt());
    // The gate waits for Return before it takes the keys.
    setStealMousePointer(false);
    // Watching can deliver the current value straight away, so the members are filled first:
    // setAngle() then finds the steering it already has and shifts nothing.
    Settings::monitor(S::PWD_SPEED, this, SLOT(setSpeed(int)), true);
    Settings::monitor(S::STEER, this, SLOT(setAngle(int)), true);
    Settings::monitor(S::BASELINE, this, SLOT(flowUpdate(QString)), true);
    Settings::monitor(S::FLOW_SPACING, this, SLOT(flowUpdate(double)), true);
    Settings::monitor(S::GATE_ANGLE, this, SLOT(setGateAngle(int)), true);
    Settings::monitor(S::SCANNING_FROZEN, this, SLOT(scanStateChanged(int)), true);
}

// Steering, depth and size come from the members, which run ahead of the stored settings during a
// move; gate angle and scan direction are read afresh at each call.
void GateDrawing::gateLines(QLineF &above, QLineF &below, QLineF &topMark, QLineF &bottomMark) const
{
    DopplerGeometry::Gate gate;
    gate.line = line();
    gate.steer = m_steer;
    gate.depth = m_depth;
    gate.size = m_size;
    gate.gateAngle = Settings::value(S::GATE_ANGLE).toInt();
    gate.lineWidth = gateLineWidth();
    gate.scanDirection = scanDirection();
    const DopplerGeometry::GateLines lines = DopplerGeometry::gateLines(gate);
    above = lines.above;
    below = lines.below;
    topMark = lines.topMark;
    bottomMark = lines.bottomMark;
}

int GateDrawing::gateXCoordsValid() const
{
    DopplerGeometry::GateLines lines;
    gateLines(lines.above, lines.below, lines.topMark, lines.bottomMark);
    return DopplerGeometry::gateXCoordsValid(lines, ultrasoundImageArea());
}

int GateDrawing::gateLineWidth() const
{
    return DopplerGeometry::gateLineWidth(ultrasoundImageArea().width(), Veltrin::UltraSoundWidth());
}

void GateDrawing::moveGate(int dx, int dy)
{
    if (!hasImageGeometry())
        return;
    const QRect before = boundingRect();
    if (dx != 0) {
        const int was = position();
        adjustScaled(S::PWD_POSITION, positionRef(), dx);
        const int outside = gateXCoordsValid();
        // Only a step that leads further out on the same side is taken back. A gate already right
        // of the image (outside = 1) may still move left with dx = -1, so it can return.
        if (outside != 0 && (outside > 0) == (dx > 0)) {
            setPosition(was);
            dx = 0;
        }
    }
    if (dy != 0) {
        const int was = m_depth;
        adjustScaled(S::PWD_GATE_D, m_depth, dy);
        // Depth is the centre of the volume, so half the size must fit on either side of it. With
        // size 100, a move down to 980 would end at 1030 and is held at 950; a move up to 20 is
        // held at 50. The sums are made in 64 bits because both values come from settings.
        const int half = m_size / 2;
        if (dy > 0 && qint64(m_depth) + half > 1000)
            m_depth = 1000 - half;
        if (dy < 0 && qint64(m_depth) - half < 0)
            m_depth = half;
        // Deeper on the steered line is further sideways: only the move
        // towards the line's far end can push the volume out of the image.
        const bool towardsFarEnd = upsideDown(scanDirection()) ? dy < 0 : dy > 0;
        if (towardsFarEnd && gateXCoordsValid() != 0) {
            m_depth = was;
            dy = 0;
        }
    }
    // A refused direction was set to 0 above. When neither is left, nothing changed and there is
    // nothing to repaint or write.
    if (dx != 0 || dy != 0) {
        repaintPane(before.united(boundingRect()));
        restartWriteTimer();
    }
}

void GateDrawing::resizeGate(int n)
{
    if (!hasImageGeometry())
        return;
    const QRect before = boundingRect();
    const int was = m_size;
    adjustScaled(S::PWD_GATE_S, m_size, n);
    // Only growing can push an end past the line or the image. At depth 900 a size of 300 would
    // reach 1050, so it is cut to 2 × (1000 - 900) = 200; at depth 100 the upper end gives the
    // same 200. If an end still lies outside the image, the old size returns.
    if (n > 0) {
        if (qint64(m_depth) + m_size / 2 > 1000)
            m_size = 2 * (1000 - m_depth);
        if (qint64(m_depth) - m_size / 2 < 0)
            m_size = 2 * m_depth;
        if (gateXCoordsValid() != 0)
            m_size = was;
    }
    repaintPane(before.united(boundingRect()));
    restartWriteTimer();
}

void GateDrawing::setAngle(int steer)
{
    // The same steering again (the facade delivers a watched value when it
    // is watched and again when the control manager answers) leaves the
    // volume where it is: writing the position then would send a move in
    // progress before the pause. Without an image there is no screen place
    // to keep, and its width would be divided by.
    if (steer == m_steer || !hasImageGeometry()) {
        m_steer = steer;
        repaintWholePane();
        return;
    }
    const QLineF a(line());
    const QLineF before = rotatedExtendedLine(a, m_steer);
    const QLineF after = rotatedExtendedLine(a, steer);
    const bool mirrored = upsideDown(scanDirection());
    // The share of the line between the point it turns about and the gate. Mirrored images turn
    // about the lower end, so depth 300 counts as 0.7 there and as 0.3 otherwise.
    const double share = mirrored ? 1 - m_depth / 1000.0 : m_depth / 1000.0;
    // How far the new steering would carry the gate sideways. If the line's dx goes from 0 to 80
    // at a share of 0.5, the shift is 40 pixels, which is 50 thousandths of an 800 pixel image;
    // the scan line moves back by that much.
    const int shift = DopplerGeometry::truncated(after.dx() * share) - DopplerGeometry::truncated(before.dx() * share);
    const int thousandths = DopplerGeometry::truncated(shift / ultrasoundImageArea().width() * 1000);
    // The shift is in thousandths, adjustScaled counts steps of the
    // setting's grid: taken as thousandths, a step of 20 would move the gate
    // twenty times too far.
    const int step = Settings::limits(S::PWD_POSITION).step();
    // Rounded to whole steps, so the gate keeps its place only to within half a step: 50
    // thousandths on a grid of 20 become 3 steps, or 60.
    const int steps = step > 0 ? qRound(double(thousandths) / step) : 0;
    // The sign flips when mirrored because the line then hangs from its lower end: a larger dx
    // moves the gate to the left instead of the right.
    adjustScaled(S::PWD_POSITION, positionRef(), mirrored ? steps : -steps);
    Settings::setValue(S::PWD_POSITION, position(), Ctl_MsgPayload::APPLY_NORMAL);
    m_steer = steer;
    repaintWholePane();
}

// The argument is not needed, since gateLines() reads the gate angle from the settings on each
// paint.
void GateDrawing::setGateAngle(int)
{
    repaintWholePane();
}

void GateDrawing::setSpeed(int)
{
    repaintWholePane();
}

void GateDrawing::flowUpdate(QString)
{
    repaintWholePane();
}

void GateDrawing::flowUpdate(double)
{
    repaintWholePane();
}

void GateDrawing::timeout()
{
    Settings::setValue(S::PWD_GATE_S, m_size, Ctl_MsgPayload::APPLY_NORMAL);
    Settings::setValue(S::PWD_POSITION, position(), Ctl_MsgPayload::APPLY_NORMAL);
    Settings::setValue(S::PWD_GATE_D, m_depth, Ctl_MsgPayload::APPLY_NORMAL);
}

// If the gate holds the pointer when the scan freezes, m_pointerWanted stays true and the pointer
// is taken again on unfreezing. A repeated state returns early and changes nothing.
void GateDrawing::scanStateChanged(int frozen)
{
    const bool live = frozen == 0;
    if (live == m_live)
        return;
    m_live = live;
    // The base operation only: the user's choice is kept for unfreezing.
    Drawing::setStealMousePointer(live ? m_pointerWanted : false);
}

void GateDrawing::setStealMousePointer(bool steal)
{
    m_pointerWanted = steal;
    Drawing::setStealMousePointer(steal);
}

// Select steps through three states: idle, moving, resizing and back to idle. While idle, any
// other key is reported as unused.
bool GateDrawing::keyPress(int key, int step)
{
    if (!m_live)
        return false;
    if (!stealMousePointer()) {
        if (key != KeyContainer::Key_Select)
            return false;
        setStealMousePointer(true);
        m_resizeMode = false;
        repaintPane(boundingRect());
        return true;
    }
    if (!m_resizeMode) {
        switch (key) {
        case Qt::Key_Left: moveGate(-step, 0); return true;
        case Qt::Key_Right: moveGate(step, 0); return true;
        case Qt::Key_Up: moveGate(0, -step); return true;
        case Qt::Key_Down: moveGate(0, step); return true;
        case KeyContainer::Key_Select:
            m_resizeMode = true;
            repaintPane(boundingRect());
            return true;
        default: return false;
        }
    }
    switch (key) {
    case Qt::Key_Up: resizeGate(step); return true;
    case Qt::Key_Down: resizeGate(-step); return true;
    case Qt::Key_Left:
    // Sideways keys have no meaning for the size but still count as used while resizing.
    case Qt::Key_Right: return true;
    case KeyContainer::Key_Select:
        setStealMousePointer(false);
        m_resizeMode = false;
        repaintPane(boundingRect());
        return true;
    default: return false;
    }
}

QRegion GateDrawing::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_live)
        return QRegion(boundingRect());
    const QPoint at = event->position().toPoint();
    if (m_resizeMode) {
        // Without an earlier position there is no distance to measure, so this move only records
        // one and the size does not jump.
        if (m_firstResizeMove) {
            m_firstResizeMove = false;
            m_lastResizePosition = at;
        } else {
            // Pointer up grows the gate.
            resizeGate(-(at.y() - m_lastResizePosition.y()));
            returnPointerHome();
            // The pointer was just sent home, so the next distance is measured from there. A move
            // 8 pixels up from it gives resizeGate(8).
            m_lastResizePosition = kPointerHome;
        }
        return QRegion(boundingRect());
    }
    const QPoint delta = at - m_lastPosition;
    // An event without any offset must not send the pointer home again.
    if (delta.x() != 0 || delta.y() != 0) {
        moveGate(delta.x(), delta.y());
        returnPointerHome();
    }
    return QRegion(boundingRect());
}

void GateDrawing::subPaint(QPainter &painter)
{
    if (!visible())
        return;
    if (hasImageGeometry()) {
        QLineF above;
        QLineF below;
        QLineF topMark;
        QLineF bottomMark;
        gateLines(above, below, topMark, bottomMark);
        painter.drawLine(above);
        painter.drawLine(below);
        painter.drawLine(topMark);
        painter.drawLine(bottomMark);
    }
    // Case-sensitive: only the control manager's own mode names.
    const QString mode = Settings::value(S::SCAN_MODE).toString();
    if (!mode.contains(QLatin1String("B+M")) && !mode.contains(QLatin1String("PW")))
        return;
    if (!parentWidget())
        return;
    QFont font = painter.font();
    font.setPixelSize(kLabelPixels);
    painter.setFont(font);
    const int width = parentWidget()->width();
    const int height = parentWidget()->height();
    painter.drawText(QPoint(width - 20, height / 2), QStringLiteral("%1s").arg(Settings::value(S::PWD_SPEED).toInt()));
    float low = 0;
    float high = 0;
    if (!DopplerGeometry::parseBaseline(Settings::value(S::BASELINE).toString(), low, high))
        return;
    const double spacing = Settings::value(S::FLOW_SPACING).toDouble();
    // A baseline of "-40:60" with spacing 20 gives six labels: -40, -20, 0, 20, 40 and 60.
    for (const int value : DopplerGeometry::flowLabelValues(low, high, spacing))
        drawFlowText(painter, low, high, float(value), height);
}

QRect GateDrawing::boundingRect() const
{
    // Covers the four gate lines but not the labels, which is why slots that change a label
    // repaint the whole pane. The empty rectangle makes repaintPane() do nothing.
    if (!hasImageGeometry())
        return QRect();
    DopplerGeometry::GateLines lines;
    gateLines(lines.above, lines.below, lines.topMark, lines.bottomMark);
    return DopplerGeometry::gateBoundingRect(lines);
}

QPen GateDrawing::defaultPen() const
{
    // The pen shows the state: the model's colour while idle, the selected colour solid while
    // moving and dashed while resizing.
    return getDopplerPen(stealMousePointer(), m_resizeMode);
}

void GateDrawing::repaintWholePane()
{
    if (parentWidget())
        parentWidget()->update();
}
