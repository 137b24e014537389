#include "MeasurementString.h"

#include "MeasurementFormat.h"

// Placeholder bodies.
QString measurementString(const QLineF &, float, bool, int, float, const Table *)
{
    return QString();
}

QString areaString(float area, int side)
{
    return measurementString(QLineF(), area, true, side, 0, nullptr);
}

bool getBaseline(float &lower, float &upper)
{
    return MeasurementFormat::parseBaseline(QString(), lower, upper);
}
