/*
 * Draws a caliper between two points and gives its length as text and in millimetres. Moving the
 * end point emits measurementChanged(), by which a calculation overlay follows the drag. With the
 * side bar present each paint writes the value into the label map under the caliper's letter and
 * signals the line, and the image shows just the letter; otherwise the value itself is drawn
 * beside the caliper.
 */
#include "DistanceDrawing.h"

#include "Figures_p.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "MeasurementScale.h"
#include "MeasurementString.h"
#include "OemConfig.h"
#include "Settings.h"
#include "Tables.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
bool stripMode()
{
    const QString mode = Settings::value(Cfg_Settings::SCAN_MODE).toString();
    return mode.contains(QLatin1String("B+M")) || mode.contains(QLatin1String("PW"));
}
} // namespace

DistanceDrawing::DistanceDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start),
      m_label(parent),
      m_cache(parent, RegionCache::UpdateUnion),
      m_startCross(parent),
      m_endCross(parent),
      m_table(Tables::s_activeTable)
{
    setStartPoint(start);
    setEndPoint(start);
    if (OemConfig::Instance()->hasLumoSideBar()) {
        m_letters = LabelMap::Instance();
        m_letters->incrementKey();
        m_label.setMapKey(m_letters->getMapKey());
        setLetter(m_letters->getMapKey());
        connect(this, &DistanceDrawing::textChanged, LumoSideBar::Instance(nullptr), &LumoSideBar::setDistMeas);
    }
}

QString DistanceDrawing::distanceString(const QLineF &line) const
{
    // The strip's velocities are scaled by the strip's own height, the one
    // the trace of the same strip uses.
    const float stripHeight = side() == LowerStrip ? float(stripHeightOf(*this)) : 0.0f;
    return measurementString(line, 0, false, side(), stripHeight, m_table);
}

float DistanceDrawing::distanceInMM() const
{
    const QPoint p1 = startPoint();
    const QPoint p2 = endPoint();
    float length = float(QLineF(p1, p2).length());
    // On the strip just the vertical extent counts: from (10, 20) to (40, 60) the length is 40,
    // not 50.
    if (side() == LowerStrip && stripMode())
        length = float(std::abs(p2.y() - p1.y()));
    const float scale = MeasurementScale::forSide(side());
    // The scale is thus in nanometres per pixel: 100000 gives 10000 pixels per metre, and 250
    // pixels are 25 mm.
    const float pixelsPerMetre = float(1e9 / double(scale));
    return length / pixelsPerMetre * 1000;
}

void DistanceDrawing::drawDistance(QPainter &painter)
{
    const QPoint p1 = startPoint();
    const QPoint p2 = endPoint();
    QRect region = QRect(p1, p2).normalized();
    QString shown = distanceString(QLineF(p1, p2));
    if (m_letters) {
        // The caliper's own letter, not the map's assigned one: an older
        // caliper repainted after a newer one was begun keeps to its line.
        m_letters->setValueAt(letter(), shown);
        QString line = letter() + QLatin1Char(' ') + shown;
        emit textChanged(line);
        shown = m_label.getMapKey();
    }
    m_label.draw(painter, selected(), shown, p1, p2);
    region = region.united(m_label.boundingRect(p1, p2));
    painter.drawLine(p1, p2);
    region = region.united(m_startCross.draw(painter, p1));
    // While the caliper moves, the cross-shaped pointer marks its end.
    if (!selected())
        region = region.united(m_endCross.draw(painter, p2));
    m_cache.set(region);
}

void DistanceDrawing::drawingChanged(const QPoint *point)
{
    if (!point)
        return;
    setEndPoint(*point);
    emit measurementChanged();
}

void DistanceDrawing::subPaint(QPainter &painter)
{
    drawDistance(painter);
}

bool DistanceDrawing::commitDrawing()
{
    Drawing::commitDrawing();
    if (m_letters) {
        // Reads back what the last paint stored instead of measuring again.
        QString line = letter() + QLatin1Char(' ') + m_letters->valueAt(letter());
        emit textChanged(line);
    }
    return true;
}

void DistanceDrawing::setSelected(bool selected)
{
    Drawing::setSelected(selected);
    // Sent although no point moved: the calculations treat a deselected caliper as finished, so
    // the selection alone can change their prompt or result.
    emit measurementChanged();
    notifyCalculation(parentWidget());
}

QRegion DistanceDrawing::mouseMoveEvent(QMouseEvent *event)
{
    setEndPoint(limitedPoint(event->position().toPoint()));
    emit measurementChanged();
    return QRegion(boundingRect());
}

QCursor DistanceDrawing::cursor() const
{
    return QCursor(Qt::CrossCursor);
}

QRect DistanceDrawing::boundingRect() const
{
    const int grow = defaultPen().width();
    const QRect figure = QRect(startPoint(), endPoint()).normalized();
    // The cache still holds what was last painted while the other parts use the current points, so
    // a move repaints both the old and the new place.
    return m_cache.get()
        .united(m_label.boundingRect(startPoint(), endPoint()))
        .united(figure)
        .adjusted(-grow, -grow, grow, grow);
}
