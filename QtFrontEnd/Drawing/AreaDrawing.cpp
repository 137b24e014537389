/*
 * Traces a free-hand outline from pointer moves and measures the area it encloses. Each accepted
 * sample is painted into an image, added to the outline and summed into the running area, in that
 * order, since painting and summing both start from the previous end point. Once the outline
 * closes or the drawing is committed, the image is dropped and repaints use the samples. Pointer
 * moves after closing go to the label. With a side bar, the label shows a letter and the measured
 * value is sent out at commit.
 */
#include "AreaDrawing.h"

#include "Figures_p.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "MeasurementString.h"
#include "OemConfig.h"
#include "TextDrawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// A new sample only beyond this many pixels (Manhattan) from the last.
constexpr int kSampleStep = 8;
// The outline may close once the trace has gone this far from its start...
constexpr int kLeaveStart = 20;
// ... and closes when it comes back this near.
constexpr int kCloseNear = 9;
// Extra pixels around the changed rectangle that trace() returns for repainting.
constexpr int kRegionMargin = 6;
} // namespace

AreaDrawing::AreaDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start), m_cache(parent, RegionCache::UpdateUnion)
{
    setStartPoint(start);
    setEndPoint(start);
    m_outline << start;
    const QSize size = parent ? parent->size() : QSize();
    // Without a parent the size is invalid and the image stays null; the outline is then painted
    // from its samples from the start.
    m_trace = QImage(size, QImage::Format_ARGB32);
    // A new image has undefined pixels. They must be cleared, as the image is drawn over the pane
    // and recolour() takes each non-zero pixel as part of the trace.
    m_trace.fill(Qt::transparent);
    m_label = new TextDrawing(parent, start);
    if (OemConfig::Instance()->hasLumoSideBar()) {
        m_letters = LabelMap::Instance();
        // The key is advanced before it is read, so this drawing does not reuse the current
        // letter.
        m_letters->incrementKey();
        setLetter(m_letters->getMapKey());
        m_label->setText(m_letters->getMapKey());
        connect(this, &AreaDrawing::textChanged, LumoSideBar::Instance(nullptr), &LumoSideBar::setAreaMeas);
    }
}

AreaDrawing::~AreaDrawing()
{
    delete m_label.data();
}

float AreaDrawing::areaEnclosed() const
{
    const QPoint p1 = startPoint();
    const QPoint p2 = endPoint();
    // Adds the trapezoid of the edge from the end back to the start, which is 0 once the outline
    // has closed. For (0,0), (10,0), (10,10), (0,10) the sum is 0 + 0 + 100 and the closing edge
    // adds 0, giving 100. The sign depends on the direction of tracing, hence the absolute value.
    return std::fabs(m_sum + float(p2.x() - p1.x()) * (float(p2.y() + p1.y()) * 0.5f));
}

void AreaDrawing::changeToTextMode()
{
    m_textMode = true;
    releaseTraceImage();
    emit textModeChanged();
}

void AreaDrawing::drawingChanged(const QPoint &point)
{
    // Read before setEndPoint() below replaces it; the trapezoid needs both ends of the new
    // segment.
    const QPoint last = endPoint();
    m_sum += float(last.x() - point.x()) * (float(point.y() + last.y()) * 0.5f);
    setEndPoint(point);
    m_outline << point;
    emit measurementChanged();
}

QRect AreaDrawing::drawLineTo(QPainter &painter, const QPoint &point)
{
    // Relies on the end point still being the previous sample, so this must run before
    // drawingChanged().
    painter.drawLine(endPoint(), point);
    const int grow = painter.pen().width();
    return QRect(endPoint(), point).normalized().adjusted(-grow, -grow, grow, grow);
}

qsizetype AreaDrawing::heldBytes() const
{
    // At 800 by 600 the image alone takes 1,920,000 bytes, while 200 samples of 8 bytes take
    // 1,600.
    return m_trace.sizeInBytes() + qsizetype(m_outline.size()) * qsizetype(sizeof(QPoint));
}

void AreaDrawing::releaseTraceImage()
{
    // The samples say everything the image did; a pane-sized image per
    // finished area would grow with every area on the image.
    m_trace = QImage();
}

QRegion AreaDrawing::trace(const QPoint &pointer)
{
    const QPoint q = limitedPoint(pointer);
    QRect changed;
    const auto paintSegmentTo = [this, &changed](const QPoint &to) {
        if (!m_trace.isNull()) {
            QPainter painter(&m_trace);
            painter.setPen(defaultPen());
            changed = changed.united(drawLineTo(painter, to));
        } else {
            changed = changed.united(QRect(endPoint(), to).normalized());
        }
        drawingChanged(to);
    };
    // The distance is measured from the label's end point, and the label is moved with every
    // sample taken.
    if ((m_label->endPoint() - q).manhattanLength() > kSampleStep) {
        m_label->setPosition(q);
        paintSegmentTo(q);
    }
    const int fromStart = (q - startPoint()).manhattanLength();
    // Checked on every move, even one too short to give a sample. Having left the start is
    // required, or the trace would close at its first pixels. From (100,100), the pointer at
    // (115,110) is 25 away and marks the start as left; a later move to (104,103) is 7 away and
    // closes the outline exactly on the start point.
    if (m_leftStart && fromStart <= kCloseNear) {
        paintSegmentTo(startPoint());
        changeToTextMode();
    } else if (!m_leftStart && fromStart > kLeaveStart) {
        m_leftStart = true;
    }
    if (changed.isNull())
        return QRegion();
    return QRegion(changed.adjusted(-kRegionMargin, -kRegionMargin, kRegionMargin, kRegionMargin))
        .united(m_label->boundingRect());
}

QRegion AreaDrawing::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_textMode)
        return trace(event->position().toPoint());
    return m_label->mouseMoveEvent(event);
}

void AreaDrawing::drawArea(QPainter &painter)
{
    QRect region = QRect(startPoint(), endPoint()).normalized();
    // The closing edge, shown live while tracing.
    painter.drawLine(startPoint(), endPoint());
    // While the image exists it already shows the segments, and subPaint() draws it afterwards.
    if (m_trace.isNull() && m_outline.size() > 1)
        painter.drawPolyline(m_outline);
    if (m_textMode || !selected()) {
        // With letters in use the label keeps its letter; otherwise it shows the current area,
        // refreshed at each paint.
        if (!m_letters)
            m_label->setText(areaString(areaEnclosed(), side()));
        painter.save();
        m_label->paint(painter);
        painter.restore();
        region = region.united(m_label->boundingRect());
    }
    // Kept for boundingRect(), which must also cover the closing edge and the label as last
    // painted.
    m_cache.set(region);
}

void AreaDrawing::subPaint(QPainter &painter)
{
    drawArea(painter);
    if (!m_trace.isNull())
        painter.drawImage(0, 0, m_trace);
}

void AreaDrawing::recolour()
{
    if (m_trace.isNull())
        return; // the outline is painted in the drawing's pen, which follows the selection
    const QRgb colour = (selected() ? SelectedColor() : QColor(0, 150, 0)).rgb();
    for (int y = 0; y < m_trace.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_trace.scanLine(y));
        for (int x = 0; x < m_trace.width(); ++x) {
            // Replaces the colour and keeps the alpha, so soft line edges stay soft: 0x80ff0000
            // becomes 0x80009600 when not selected. Untouched pixels are 0 and stay transparent.
            if (line[x] != 0)
                line[x] = (colour & 0x00ffffffu) | (line[x] & 0xff000000u);
        }
    }
}

void AreaDrawing::setSelected(bool selected)
{
    // The base class comes first, because recolour() picks its colour from selected().
    Drawing::setSelected(selected);
    recolour();
    m_label->setSelected(selected);
    emit measurementChanged();
    notifyCalculation(parentWidget());
}

bool AreaDrawing::commitDrawing()
{
    Drawing::commitDrawing();
    // An outline committed before it closed keeps its samples as they are; areaEnclosed() still
    // closes it by calculation.
    releaseTraceImage();
    if (m_letters) {
        const QString value = areaString(areaEnclosed(), side());
        m_letters->setValueAt(letter(), value);
        emit textChanged(letter() + QLatin1Char(' ') + value);
    }
    return true;
}

QCursor AreaDrawing::cursor() const
{
    return QCursor(Qt::CrossCursor);
}

QRect AreaDrawing::boundingRect() const
{
    const QWidget *pane = parentWidget();
    // While tracing, the image is painted over the whole pane, so the bounds are the whole pane
    // too.
    if (!m_trace.isNull())
        return pane ? QRect(0, 0, pane->width(), pane->height()) : QRect();
    // A finished outline covers its samples and its label: repaints
    // elsewhere on the pane (a caliper moving beside it) need not paint it.
    const int grow = defaultPen().width();
    return m_outline.boundingRect()
        .united(m_cache.get())
        .united(m_label ? m_label->boundingRect() : QRect())
        .adjusted(-grow, -grow, grow, grow);
}
