#include "CalcDrawing.h"

CalcDrawing::CalcDrawing(QWidget *parent, QPoint start) : Drawing(parent, start)
{
}

void CalcDrawing::findDrawings()
{
}

void CalcDrawing::subPaint(QPainter &)
{
}

QRect CalcDrawing::boundingRect() const
{
    return QRect();
}
