#pragma once

#include "Drawing.h"

// The clinic-name banner.
class ClinicDrawing : public Drawing
{
    Q_OBJECT

public:
    ClinicDrawing(QWidget *parent, QPoint start);
};
