#include "ZoomDrawing.h"

ZoomDrawing::ZoomDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start)
{
}
