#include "MeasurementScale.h"

// Placeholder bodies.
int MeasurementScale::locationOfSide(int side)
{
    return side == 0 || side == 1 ? side : 2;
}

float MeasurementScale::forSide(int side)
{
    return forLocation(locationOfSide(side));
}

float MeasurementScale::forLocation(int)
{
    return 0;
}

MeasurementScale::PaintScope::PaintScope() = default;
MeasurementScale::PaintScope::~PaintScope() = default;
