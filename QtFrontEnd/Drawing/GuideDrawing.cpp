#include "GuideDrawing.h"

GuideDrawing::GuideDrawing(QWidget *parent, QPoint start) : Drawing(parent, start)
{
    setVisible(false);
}
