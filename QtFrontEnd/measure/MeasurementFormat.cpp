#include "MeasurementFormat.h"

#include "Cpf_Trace.h"
#include "Tables.h"

#include <QtDebug>

#include <cmath>

namespace MeasurementFormat {

namespace {

constexpr int kLowerStrip = 4;
constexpr float kDefaultStripHeight = 270;
// At or below this many nanometres per pixel the image counts as uncalibrated.
constexpr float kCalibratedAbove = 1000;

// A number in fixed notation; anything that is not a finite number shows as
// "--", so "inf" or "nan" never reaches a label.
QString fixed(double number, int decimals)
{
    return std::isfinite(number) ? QString::number(number, 'f', decimals) : QStringLiteral("--");
}

// Seconds the trace takes to cross the pane: the chosen M_MODE_SPEED_OPTIONS
// entry in B+M mode, PWD_SPEED otherwise; 0 (after an error line) when the
// entry cannot be had.
int sweepTime(const Reading &reading, bool bPlusM)
{
    if (!bPlusM)
        return reading.pwdSpeed;
    const QStringList entries = reading.mModeSpeedOptions.split(QLatin1Char(','));
    const int index = reading.mModeSpeedIndex;
    if (index < 0 || index >= entries.size()) {
        cpf_log("Invalid M-Mode speed index %d, outside of 0..%d", index, int(entries.size()));
        return 0;
    }
    bool ok = false;
    const int seconds = entries.at(index).toInt(&ok, 10);
    if (!ok) {
        cpf_log("Invalid M-Mode speed %s", entries.at(index).toUtf8().constData());
        return 0;
    }
    return seconds;
}

QString stripTime(double dx, int sweep, int paneWidth)
{
    if (dx < 1)
        dx = 1;
    // A sweep of 0 has no time per pixel: the time and the rate are unknown.
    const double seconds = sweep == 0 ? NAN : dx / (double(paneWidth) / double(sweep));
    const double rate = std::isfinite(seconds) ? 60.0 / seconds : NAN;
    return QStringLiteral("%1s\n%2bpm").arg(fixed(seconds, 1), fixed(rate, 0));
}

} // namespace

QString format(const Reading &reading, const QLineF &line, float value, bool valueGiven, int side, float stripHeight,
    const Table *table)
{
    // Lengths in double: a float would overflow on huge coordinates or scales.
    double length = valueGiven ? double(value) : line.length();

    const bool bPlusM = reading.scanMode.contains(QLatin1String("B+M"));
    const bool pulsedWave = reading.scanMode.contains(QLatin1String("PW"));
    // Read (and complained about) at every call, also for lines outside the strip.
    const int sweep = sweepTime(reading, bPlusM);
    float lower = 0;
    float upper = 0;
    parseBaseline(reading.baseline, lower, upper);
    const double height = stripHeight == 0 ? kDefaultStripHeight : stripHeight;

    if ((bPlusM || pulsedWave) && side == kLowerStrip) {
        const double dx = std::abs(line.dx());
        const double dy = std::abs(line.dy());
        if (dx > dy)
            return stripTime(dx, sweep, reading.paneWidth);
        if (pulsedWave) {
            const double velocity = (valueGiven ? double(value) : dy) * (double(upper) - double(lower)) / height;
            return fixed(velocity, valueGiven ? 2 : 0) + QStringLiteral("cm/s");
        }
        // B+M strip, vertical: only the depth is measured.
        length = dy;
    }

    QString unit = QStringLiteral("pixels");
    double divisor = 1;
    int decimals = 0;
    float pixelsPerMetre = 1;
    // A scale that is no finite number counts as uncalibrated.
    if (std::isfinite(reading.scale) && reading.scale > kCalibratedAbove) {
        pixelsPerMetre = float(1e9 / double(reading.scale));
        const QString units = reading.distanceUnits.toLower();
        if (units.contains(QLatin1String("mm"))) {
            divisor = pixelsPerMetre / 1000.0;
            unit = QStringLiteral("mm");
            decimals = 1;
        } else if (units.contains(QLatin1String("inches"))) {
            divisor = double(pixelsPerMetre) * 0.0254;
            unit = QStringLiteral("\"");
            decimals = 2;
        } else {
            if (!units.contains(QLatin1String("cm")))
                qDebug("%s, %d: can't recognize units '%s'", __FILE__, __LINE__,
                    reading.distanceUnits.toUtf8().constData());
            divisor = pixelsPerMetre / 100.0;
            unit = QStringLiteral("cm");
            decimals = 2;
        }
    }
    if (valueGiven) {
        unit += QStringLiteral("^2");
        divisor *= divisor;
    }

    QString text = fixed(length / divisor, decimals) + unit;
    // A table without points gives no value, so it gets no line either.
    if (!valueGiven && table && table->hasPoints()) {
        const double millimetres = length / double(pixelsPerMetre) * 1000.0;
        const QString tableValue =
            !std::isfinite(millimetres) ? QStringLiteral("--") : table->getValue(float(millimetres), 0);
        text += QStringLiteral("\n%1 %2\n%3").arg(tableValue, table->yLabelText(), table->nameText());
    }
    return text;
}

bool parseBaseline(const QString &text, float &lower, float &upper)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) {
        lower = -29;
        upper = 29;
        return false;
    }
    // A part that is not a number reads as 0 (toFloat's answer on failure).
    lower = parts.at(0).toFloat();
    upper = parts.at(1).toFloat();
    return true;
}

} // namespace MeasurementFormat
