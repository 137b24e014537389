#include "Drawing.h"

Drawing::Drawing(QWidget *parent, QPoint)
    : QObject(parent)
{
}

void Drawing::setVisible(bool visible) { m_visible = visible; }
