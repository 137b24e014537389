#pragma once

#include "Drawing.h"

// The calculation overlay of the image area. Only its collection step is
// named yet: the measurement figures call findDrawings when their state
// changes, so that the calculation sees it.
class CalcDrawing : public Drawing
{
    Q_OBJECT

public:
    CalcDrawing(QWidget *parent, QPoint start);

    void findDrawings();

    void subPaint(QPainter &painter) override;
    QRect boundingRect() const override;
};
