#include "StoredAreas.h"

#include <cmath>

StoredAreas StoredAreas::parse(const QString &text)
{
    StoredAreas found;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const float area = part.toFloat(&ok);
        // "inf", "nan" and numbers beyond a float's range are no area: a
        // ratio made of one would be shown as a number.
        if (!ok || !std::isfinite(area) || !(area > 0))
            continue;
        found.parts << part;
        if (found.areas.size() < MaxAreas)
            found.areas << area;
    }
    return found;
}
