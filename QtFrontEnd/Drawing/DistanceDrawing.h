#pragma once

#include "CrosshairDrawing.h"
#include "Drawing.h"
#include "LabelDrawing.h"
#include "RegionCache.h"

#include <QLineF>
#include <QString>

class LabelMap;
struct Table;

// The distance caliper: a line between its two points with a cross at each
// end and its value in a box beside the end point. On models with the
// measurement side panel the box shows only the caliper's letter and the
// value goes to the panel.
class DistanceDrawing : public Drawing
{
    Q_OBJECT

public:
    DistanceDrawing(QWidget *parent, QPoint start);

    // The length of line in the user's units, scaled for this drawing's side,
    // with the line of the table the drawing was made with; in the lower
    // strip a time and rate, a velocity or a depth.
    QString distanceString(const QLineF &line) const;
    // The caliper's length in millimetres (only the vertical extent in the
    // lower strip); 0 while the image has no scale.
    float distanceInMM() const;
    void drawDistance(QPainter &painter);
    // Sets the end point (none when point is null).
    void drawingChanged(const QPoint *point);
    // The table that was active when the caliper was made, kept for its life.
    const Table *table() const { return m_table; }

    void subPaint(QPainter &painter) override;
    bool commitDrawing() override;
    void setSelected(bool selected) override;
    QRegion mouseMoveEvent(QMouseEvent *event) override;
    QCursor cursor() const override;
    QRect boundingRect() const override;

Q_SIGNALS:
    void textChanged(QString &text);

private:
    LabelDrawing m_label;
    RegionCache m_cache;
    CrosshairDrawing m_startCross;
    CrosshairDrawing m_endCross;
    const Table *m_table;
    LabelMap *m_letters = nullptr;
};
