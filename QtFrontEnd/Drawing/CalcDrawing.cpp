#include "CalcDrawing.h"

// Placeholder bodies: the calculations come with the overlay itself.
CalcDrawing::CalcDrawing(QWidget *parent, QPoint start) : Drawing(parent, start)
{
}

void CalcDrawing::setMode(CalcMode mode)
{
    m_mode = mode;
}

void CalcDrawing::findDrawings()
{
}

bool CalcDrawing::needAnotherDistanceDrawing() const
{
    return false;
}

void CalcDrawing::cancelCalcDrawing()
{
    m_mode = None;
}

QString CalcDrawing::text() const
{
    return QString();
}

void CalcDrawing::subPaint(QPainter &)
{
}

bool CalcDrawing::commitDrawing()
{
    return Drawing::commitDrawing();
}

QCursor CalcDrawing::cursor() const
{
    return QCursor(Qt::BlankCursor);
}

QRect CalcDrawing::boundingRect() const
{
    return QRect();
}

void CalcDrawing::measurementChanged()
{
}
