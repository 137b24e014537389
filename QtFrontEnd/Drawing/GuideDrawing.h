#pragma once

#include "Drawing.h"

// The needle guide line.
class GuideDrawing : public Drawing
{
    Q_OBJECT

public:
    GuideDrawing(QWidget *parent, QPoint start);
};
