#pragma once

#include "Drawing.h"

// The zoom box.
class ZoomDrawing : public Drawing
{
    Q_OBJECT

public:
    ZoomDrawing(QWidget *parent, QPoint start);
};
