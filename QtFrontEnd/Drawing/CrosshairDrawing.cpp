/*
 * Draws a solid cross and hands the square it covers both to its region cache and to the caller.
 */
#include "CrosshairDrawing.h"

#include <QPainter>

namespace {
constexpr int kArm = 6;
} // namespace

CrosshairDrawing::CrosshairDrawing(QWidget *parent) : m_cache(parent, RegionCache::UpdateBoundingRect)
{
}

QRect CrosshairDrawing::draw(QPainter &painter, const QPoint &point)
{
    const QPen saved = painter.pen();
    QPen solid = saved;
    solid.setStyle(Qt::SolidLine);
    painter.setPen(solid);
    painter.drawLine(point.x() - kArm, point.y(), point.x() + kArm, point.y());
    painter.drawLine(point.x(), point.y() - kArm, point.x(), point.y() + kArm);
    painter.setPen(saved);
    const int w = solid.width();
    // The pen width is added on all sides: width 2 at (100, 100) gives a 16-pixel square starting
    // at (92, 92).
    const QRect square(point.x() - w - kArm, point.y() - w - kArm, 2 * (w + kArm), 2 * (w + kArm));
    m_cache.set(square);
    return square;
}
