#include "ArrowDrawing.h"

#include <QPainter>

#include <cmath>

namespace {
// Single-precision constants, the arithmetic in double: the head's corners
// land on the same pixels as the scanner's other figures.
constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
constexpr float kThirdPi = 1.04719755120f;
constexpr double kHead = 12;
constexpr double kShaftNear = 12;
constexpr double kShaftFar = 20;

QRect spanned(const QPointF &a, const QPointF &b)
{
    return QRectF(a, b).normalized().toAlignedRect();
}
} // namespace

ArrowDrawing::ArrowDrawing(QWidget *parent) : m_cache(parent, RegionCache::UpdateBoundingRect)
{
}

ArrowDrawing::Geometry ArrowDrawing::geometry(const QPoint &anchor, const QPoint &p2, int pointSize)
{
    Geometry g;
    const QPoint tip = anchor + QPoint(-20, pointSize + 12);
    g.tip = tip;
    const double dx = p2.x() - tip.x();
    const double dy = p2.y() - tip.y();
    const double length = std::hypot(dx, dy);
    // With the text on the tip there is no direction (acos of 0/0): the
    // arrow then points as it would at a text straight to its right.
    double a = length > 0 ? std::acos(dx / length) : 0.0;
    if (dy >= 0)
        a = double(kTwoPi) - a;
    g.head << g.tip << g.tip + QPointF(kHead * std::sin(a + double(kThirdPi)), kHead * std::cos(a + double(kThirdPi)))
           << g.tip
            + QPointF(kHead * std::sin(a + double(kPi) - double(kThirdPi)),
                kHead * std::cos(a + double(kPi) - double(kThirdPi)));
    // The line's direction in pane coordinates (y down), from the angle
    // alone, so that it is defined also when the length is 0.
    const QPointF direction(std::cos(a), -std::sin(a));
    g.shaftNear = g.tip + direction * kShaftNear;
    g.shaftFar = g.tip + direction * kShaftFar;
    return g;
}

void ArrowDrawing::draw(QPainter &painter, const QPoint &anchor, const QPoint &p2)
{
    const QPen savedPen = painter.pen();
    const QBrush savedBrush = painter.brush();
    const QColor colour = savedPen.color();
    const Geometry g = geometry(anchor, p2, painter.font().pointSize());

    QPen outline = savedPen;
    outline.setStyle(Qt::SolidLine);
    painter.setPen(outline);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.drawPolygon(g.head);

    painter.setPen(QPen(QBrush(colour), 4, Qt::SolidLine));
    painter.drawLine(QLineF(g.shaftFar, g.shaftNear));

    painter.setPen(savedPen);
    painter.setBrush(savedBrush);
    m_cache.set(spanned(g.tip, p2).united(spanned(g.shaftFar, g.head.at(1))).united(spanned(g.shaftFar, g.head.at(2))));
}

QRect ArrowDrawing::boundingRect(const QPoint &anchor) const
{
    const QRect fixed(anchor.x() - 40, anchor.y() - 8, 40, 40);
    const QRect cached = m_cache.get();
    return cached.isNull() ? fixed : fixed.united(cached.adjusted(-4, -4, 4, 4));
}
