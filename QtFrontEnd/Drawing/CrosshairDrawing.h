#pragma once

#include "RegionCache.h"

#include <QPoint>
#include <QRect>

class QPainter;
class QWidget;

// The cross at a caliper's end point. Part of a figure; remembers where it
// painted last.
class CrosshairDrawing
{
public:
    explicit CrosshairDrawing(QWidget *parent);

    // Arms of 6 pixels with a solid copy of the current pen; returns the
    // square painted, the pen's width included.
    QRect draw(QPainter &painter, const QPoint &point);

private:
    RegionCache m_cache;
};
