#pragma once

#include "Drawing.h"
#include "RegionCache.h"

#include <QImage>
#include <QPoint>

// The trace of a Doppler spectrum in the lower strip: painted incrementally
// into an image of the pane's size, with a red marker at its start and, while
// it is being traced, at the pointer. It sums the area under the trace over
// its horizontal run, for the mean, and keeps its highest and lowest point,
// for the calculations' velocities.
class WaveDrawing : public Drawing
{
    Q_OBJECT

public:
    WaveDrawing(QWidget *parent, QPoint start);

    // Highest (smallest y) and lowest trace y and the mean y over the run;
    // false and zeros while the trace has no horizontal run.
    bool getMinMaxMeanPix(float &minY, float &maxY, float &meanY) const;
    // A red vertical line across the drawing's part of the pane at x; the
    // rectangle it spans.
    QRect drawVertical(QPainter &painter, int x) const;
    QRect drawLineTo(QPainter &painter, const QPoint &point);
    // Adds a sample: its trapezoid to the sum, its extent to the highest and
    // lowest points, its width to the run.
    void drawingChanged(const QPoint &point);

    // The zero-velocity line's y, from the strip's velocity range.
    float zeroLineY() const { return m_zeroY; }
    int stripHeight() const { return m_stripHeight; }
    QPoint stripTopLeft() const { return m_stripTopLeft; }
    QPoint stripBottomRight() const { return m_stripBottomRight; }
    unsigned int run() const { return m_run; }
    QPoint currentPoint() const { return m_current; }
    // The side its values are formatted for: the lower strip, whatever side
    // the trace was begun on.
    static constexpr int ValueSide = LowerStrip;

    void subPaint(QPainter &painter) override;
    void setSelected(bool selected) override;
    QRegion mouseMoveEvent(QMouseEvent *event) override;
    QCursor cursor() const override;
    QRect boundingRect() const override;

private:
    void recolour(const QColor &colour);

    QPoint m_current;
    QPoint m_stripTopLeft;
    QPoint m_stripBottomRight;
    int m_stripHeight = 0;
    float m_zeroY = 0;
    QImage m_trace;
    float m_highestY = 0;
    float m_lowestY = 0;
    float m_sum = 0;
    unsigned int m_run = 0;
    int m_lastMarkerX = 0;
    RegionCache m_cache;
};
