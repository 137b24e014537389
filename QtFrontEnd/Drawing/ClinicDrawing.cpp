#include "ClinicDrawing.h"

ClinicDrawing::ClinicDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start)
{
}
