#include "Drawing.h"

Drawing::Drawing(QWidget *parent, QPoint) : QObject(parent)
{
}

void Drawing::setVisible(bool visible)
{
    m_visible = visible;
}

bool Drawing::keyPress(int, int)
{
    return false;
}

void Drawing::subPaint(QPainter &)
{
}
