#pragma once

#include "RegionCache.h"

#include <QPoint>
#include <QPolygonF>
#include <QRect>

class QPainter;
class QWidget;

// The small arrow of an annotation: its head points at a place just below
// and left of the anchor, its short shaft towards the text. Part of a text
// drawing; remembers where it painted last.
class ArrowDrawing
{
public:
    explicit ArrowDrawing(QWidget *parent);

    void draw(QPainter &painter, const QPoint &anchor, const QPoint &p2);
    // The fixed box around the anchor, united with where the arrow last
    // painted.
    QRect boundingRect(const QPoint &anchor) const;

    // The head (tip first) and the shaft's two ends for a font of that point
    // size; finite for every input, also when the text stands on the tip.
    struct Geometry {
        QPointF tip;
        QPolygonF head;
        QPointF shaftNear;
        QPointF shaftFar;
    };
    static Geometry geometry(const QPoint &anchor, const QPoint &p2, int pointSize);

private:
    RegionCache m_cache;
};
