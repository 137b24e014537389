#include "ColorScaleText.h"

#include <cmath>
#include <limits>

namespace ColorScaleText {

namespace {

QString label(float share, int flow)
{
    // In whole cm/s as an integer: printed as a float, a truncated -0.3
    // would read "-0" and a large value in exponent form. Every int times
    // any share an int percent gives stays far inside 64 bits.
    const float cmPerSecond = std::trunc(share * float(flow) / 10.0f);
    return QStringLiteral("%1 cm/s").arg(qint64(cmPerSecond));
}

} // namespace

QList<quint32> colours(const QString &list)
{
    QList<quint32> result;
    for (const QString &part : list.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        bool number = false;
        const quint32 value = part.toUInt(&number, 16);
        result << (0xff000000u | (number ? value & 0xffffffu : 0u));
    }
    return result;
}

float baseline(int symmetry)
{
    return float(symmetry) / 100.0f;
}

int flowAsInt(float flow)
{
    // 2^31 is exact in a float; every float below it converts to an int.
    constexpr float kPastIntMax = 2147483648.0f;
    if (flow >= kPastIntMax)
        return std::numeric_limits<int>::max();
    return int(flow); // float(INT_MIN) is exact: never below it
}

QString topLabel(float baseline, int flowMax)
{
    return label(1.0f - baseline, flowMax);
}

QString bottomLabel(float baseline, int flowMin)
{
    return label(1.0f + baseline, flowMin);
}

} // namespace ColorScaleText
