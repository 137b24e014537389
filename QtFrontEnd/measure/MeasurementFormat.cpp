#include "MeasurementFormat.h"

// Placeholder bodies.
namespace MeasurementFormat {

QString format(const Reading &, const QLineF &, float, bool, int, float, const Table *)
{
    return QString();
}

bool parseBaseline(const QString &, float &lower, float &upper)
{
    lower = -29;
    upper = 29;
    return false;
}

} // namespace MeasurementFormat
