/*
 * Records a pointer trace over the lower strip and keeps the running figures that calculations
 * read from it. Each pointer move far enough from the last sample paints a segment into m_trace
 * and then passes the point to drawingChanged(), which updates sum, extremes and run and moves the
 * end point. Painting must come first, because the segment starts at the old end point. The moving
 * marker is painted over the image until deselection fixes it into the trace.
 */
#include "WaveDrawing.h"

#include "Figures_p.h"
#include "MeasurementString.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// Compared with the Manhattan distance from the last sample: a move by (5, 3) makes 8 and adds
// nothing, one by (5, 4) makes 9 and adds a segment.
constexpr int kSampleStep = 8;
constexpr int kRegionMargin = 6;
const QColor kMarkerColour(255, 0, 0);
} // namespace

// The strip height is computed from the two corner members, so they must stay declared before it.
WaveDrawing::WaveDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start),
      m_current(start),
      m_stripTopLeft(::stripTopLeft(*this)),
      m_stripBottomRight(::stripBottomRight(*this)),
      m_stripHeight(m_stripBottomRight.y() - m_stripTopLeft.y()),
      m_lastMarkerX(start.x()),
      m_cache(parent, RegionCache::UpdateUnion)
{
    setStartPoint(start);
    setEndPoint(start);
    float lower = 0;
    float upper = 0;
    getBaseline(lower, upper);
    // The strip shows upper at its top edge and lower at its bottom edge.
    if (upper - lower == 0)
        m_zeroY = float((m_stripTopLeft.y() + m_stripBottomRight.y()) / 2);
    else
        m_zeroY = float(m_stripHeight) * upper / (upper - lower) + float(m_stripTopLeft.y());
    const QSize size = parent ? parent->size() : QSize();
    m_trace = QImage(size, QImage::Format_ARGB32);
    m_trace.fill(Qt::transparent);
}

bool WaveDrawing::getMinMaxMeanPix(float &minY, float &maxY, float &meanY) const
{
    if (m_run == 0) {
        minY = maxY = meanY = 0;
        return false;
    }
    minY = m_highestY;
    maxY = m_lowestY;
    meanY = m_sum / float(m_run);
    return true;
}

QRect WaveDrawing::drawVertical(QPainter &painter, int x) const
{
    const QPen savedPen = painter.pen();
    const QBrush savedBrush = painter.brush();
    painter.setPen(QPen(kMarkerColour, 1, Qt::SolidLine));
    painter.setBrush(QBrush(kMarkerColour, Qt::SolidPattern));
    const QPoint top = limitedPoint(QPoint(x, 0));
    const QPoint bottom = limitedPoint(QPoint(x, Veltrin::getScreenHeight()));
    painter.drawLine(top, bottom);
    painter.setPen(savedPen);
    painter.setBrush(savedBrush);
    return QRect(top, bottom).normalized();
}

// Starts at the current end point but does not move it; drawingChanged() does. The rectangle grows
// by the pen width because the bare points do not cover the stroke.
QRect WaveDrawing::drawLineTo(QPainter &painter, const QPoint &point)
{
    painter.drawLine(endPoint(), point);
    const int grow = painter.pen().width();
    return QRect(endPoint(), point).normalized().adjusted(-grow, -grow, grow, grow);
}

// From (100, 300) to (110, 320) the width is 10 and the mean height 310, so the sum gains 3100 and
// the run 10. Width is absolute, so moving left adds too. While the run is 0 the extremes are
// replaced, not widened.
void WaveDrawing::drawingChanged(const QPoint &point)
{
    const QPoint last = endPoint();
    const float width = float(std::abs(last.x() - point.x()));
    const float lo = float(qMin(last.y(), point.y()));
    const float hi = float(qMax(last.y(), point.y()));
    m_sum += width * ((lo + hi) * 0.5f);
    if (m_run == 0) {
        m_highestY = lo;
        m_lowestY = hi;
    } else {
        m_highestY = qMin(m_highestY, lo);
        m_lowestY = qMax(m_lowestY, hi);
    }
    m_run = static_cast<unsigned int>(float(m_run) + width);
    setEndPoint(point);
    emit measurementChanged();
}

QRegion WaveDrawing::mouseMoveEvent(QMouseEvent *event)
{
    m_current = limitedPoint(event->position().toPoint());
    QRect changed;
    // The first segment is painted however short, so the trace shows from
    // the first move.
    if (m_run == 0 || (m_current - endPoint()).manhattanLength() > kSampleStep) {
        QPainter painter(&m_trace);
        painter.setPen(defaultPen());
        changed = drawLineTo(painter, m_current);
        // Tested before drawingChanged() below, which raises the run. The start marker goes into
        // the image, so it need not be painted again.
        if (m_run == 0)
            changed = changed.united(drawVertical(painter, startPoint().x()));
        painter.end();
        drawingChanged(m_current);
    }
    if (selected()) {
        // Spans the old and the new marker position, so the old marker is erased.
        const int left = qMin(m_lastMarkerX, m_current.x());
        const int right = qMax(m_lastMarkerX, m_current.x());
        changed = changed.united(QRect(QPoint(left, m_stripTopLeft.y()), QPoint(right, m_stripBottomRight.y())));
        m_lastMarkerX = m_current.x();
    }
    if (changed.isNull())
        return QRegion();
    return QRegion(changed.adjusted(-kRegionMargin, -kRegionMargin, kRegionMargin, kRegionMargin));
}

void WaveDrawing::subPaint(QPainter &painter)
{
    painter.drawImage(0, 0, m_trace);
    if (selected())
        m_cache.set(drawVertical(painter, m_current.x()));
}

// Replaces the colour and keeps each pixel's alpha, which works because ARGB32 is not
// premultiplied: 0x80ff0000 becomes 0x80009600 for (0, 150, 0). Untouched pixels are 0 and stay
// transparent.
void WaveDrawing::recolour(const QColor &colour)
{
    const QRgb rgb = colour.rgb() & 0x00ffffffu;
    for (int y = 0; y < m_trace.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_trace.scanLine(y));
        for (int x = 0; x < m_trace.width(); ++x) {
            if (line[x] != 0)
                line[x] = rgb | (line[x] & 0xff000000u);
        }
    }
}

void WaveDrawing::setSelected(bool selected)
{
    Drawing::setSelected(selected);
    // Asks the base for the outcome, as it may differ from the argument.
    if (this->selected()) {
        recolour(SelectedColor());
    } else {
        QPainter painter(&m_trace);
        // Fixed into the image because subPaint() stops drawing the marker now. Painted before
        // recolouring, so it takes the trace's colour.
        drawVertical(painter, m_current.x());
        painter.end();
        recolour(QColor(0, 150, 0));
    }
    emit measurementChanged();
    notifyCalculation(parentWidget());
}

QCursor WaveDrawing::cursor() const
{
    return QCursor(Qt::CrossCursor);
}

// The whole pane, so any exposed part of it repaints the trace.
QRect WaveDrawing::boundingRect() const
{
    const QWidget *pane = parentWidget();
    return pane ? QRect(0, 0, pane->width(), pane->height()) : QRect();
}
