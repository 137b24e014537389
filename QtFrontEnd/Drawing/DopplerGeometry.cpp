#include "DopplerGeometry.h"

#include <QStringList>

#include <cmath>

namespace DopplerGeometry {

namespace {
constexpr double kFarthest = 1e6;
constexpr int kMostFlowLabels = 11;
constexpr int kLeastFlowSpacing = 5;

// apex + offset, the offset cut first as the sector's points are; summed in
// double so that an apex near the end of int cannot overflow.
int shifted(int origin, double offset)
{
    return truncated(double(origin) + double(truncated(offset)));
}
} // namespace

int truncated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value > kFarthest)
        return int(kFarthest);
    if (value < -kFarthest)
        return int(-kFarthest);
    return int(value);
}

int rounded(double value)
{
    if (std::isnan(value))
        return 0;
    return truncated(std::round(value));
}

Adjusted adjustScaled(int minimum, int maximum, int step, int &value, int steps)
{
    if (step <= 0 || maximum < minimum) {
        // The value is divided by the step: without one there is no grid to
        // move on. Keep the value where it is, inside the range if any.
        if (maximum >= minimum)
            value = qBound(minimum, value, maximum);
        return Adjusted::NoGrid;
    }
    // In 64 bits: value / step is exact there even for the ends of int, and
    // step × steps cannot overflow.
    const qint64 target = qint64(step) * (qint64(value) / step) + qint64(step) * steps;
    if (target > maximum) {
        value = maximum;
        return Adjusted::AtLimit;
    }
    if (target < minimum) {
        value = minimum;
        return Adjusted::AtLimit;
    }
    value = int(target);
    return Adjusted::Inside;
}

QLine linearLine(const QRectF &area, int position)
{
    // Single precision, as the control manager places its scan lines.
    const float x = float(position) / 1000.0f * float(area.width()) + float(area.left());
    const int cut = truncated(x);
    return QLine(cut, truncated(area.top()), cut, truncated(area.bottom()));
}

QLine sectorLine(const QPoint &apex, float r1, float r2, float angle)
{
    const double s = std::sin(double(angle));
    const double c = std::cos(double(angle));
    const QPoint p(shifted(apex.x(), std::fabs(double(r1)) * s), shifted(apex.y(), double(r1) * c));
    const QPoint q(shifted(apex.x(), std::fabs(double(r2)) * s), shifted(apex.y(), double(r2) * c));
    if (p.y() < q.y())
        return QLine(p, q);
    return QLine(q, p);
}

float sectorAngle(float alpha, int position)
{
    const float half = alpha * -0.5f;
    const float share = float(position) * alpha;
    return float(double(half) + double(share) / 1000.0);
}

QLineF rotatedExtendedLine(const QLineF &line, int angle, int scanDirection)
{
    QLineF turned = line;
    turned.setAngle(line.angle() + angle);
    // A turned line without height cannot be stretched to any height. The
    // end is moved by hand: QLineF::setLength asserts a finite length.
    if (turned.dy() != 0) {
        const double stretch = line.dy() / turned.dy();
        if (std::isfinite(stretch))
            turned.setP2(turned.p1() + (turned.p2() - turned.p1()) * stretch);
    }
    if (scanDirection == 2 || scanDirection == 3)
        turned.translate(truncated(line.p2().x() - turned.p2().x()), 0);
    return turned;
}

GateLines gateLines(const Gate &gate)
{
    const QLineF a(gate.line);
    const QLineF b = rotatedExtendedLine(a, gate.steer, gate.scanDirection);
    const int volume = std::abs(truncated(float(a.dy()) * float(gate.size) / 1000.0f));
    const double length = b.length();
    const double start = length * double(gate.depth) / 1000.0 - double(volume / 2);
    // A steered line of no (or no finite) length has no direction.
    const QPointF along = length > 0 && std::isfinite(length) ? QPointF(b.dx() / length, b.dy() / length) : QPointF();
    const QLineF mark = QLineF::fromPolar(1.0, gate.gateAngle);
    const QPointF across(mark.dx() * gate.lineWidth, mark.dy() * gate.lineWidth);

    GateLines lines;
    const QPointF top = b.p1() + along * start;
    lines.above = QLineF(b.p1(), top);
    lines.below = QLineF(b.p1() + along * (start + volume), b.p2());
    lines.topMark = QLineF(top - across, top + across);
    lines.bottomMark = lines.topMark.translated(along * volume);
    return lines;
}

int gateXCoordsValid(const GateLines &lines, const QRectF &area)
{
    const double upper = lines.above.p2().x();
    const double lower = lines.below.p1().x();
    if (upper < area.left() || lower < area.left())
        return -1;
    if (upper > area.right() || lower > area.right())
        return 1;
    return 0;
}

int gateLineWidth(double areaWidth, int fullWidth)
{
    if (fullWidth <= 0)
        return 2;
    return qMax(2, truncated(areaWidth * 20 / fullWidth));
}

QRect spannedRect(const QLineF &line)
{
    const int x1 = rounded(line.x1());
    const int y1 = rounded(line.y1());
    const int x2 = rounded(line.x2());
    const int y2 = rounded(line.y2());
    return QRect(QPoint(qMin(x1, x2), qMin(y1, y2)), QPoint(qMax(x1, x2), qMax(y1, y2)));
}

QRect gateBoundingRect(const GateLines &lines)
{
    return spannedRect(lines.above)
        .united(spannedRect(lines.below))
        .united(spannedRect(lines.topMark))
        .united(spannedRect(lines.bottomMark))
        .adjusted(-1, -1, 1, 1);
}

bool parseBaseline(const QString &text, float &low, float &high)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool lowRead = false;
    bool highRead = false;
    low = parts.at(0).toFloat(&lowRead);
    high = parts.at(1).toFloat(&highRead);
    // The labels are placed by (high - value) / (high - low): a range that
    // is empty, upside down or not made of numbers gives no labels.
    return lowRead && highRead && std::isfinite(low) && std::isfinite(high) && high > low;
}

QList<int> flowLabelValues(float low, float high, double spacing)
{
    const int step = qMax(kLeastFlowSpacing, std::isfinite(spacing) ? truncated(spacing) : 0);
    QList<int> values;
    const qint64 first = qint64(step) * (truncated(low) / step);
    for (qint64 value = first; double(value) <= double(high) && values.size() < kMostFlowLabels; value += step)
        values << int(value);
    return values;
}

QPoint flowTextPosition(float low, float high, float value, int height)
{
    const int middle = height / 2;
    const float share = high > low ? (high - value) / (high - low) : 0.0f;
    float y = float(middle) + share * float(height) * 0.5f + 6.0f;
    if (!std::isfinite(y) || y - 12 < float(middle))
        y = float(middle + 12);
    if (y > float(height))
        y = float(height);
    return QPoint(10, truncated(y));
}

QString flowText(float value)
{
    return QStringLiteral("%1 cm/s").arg(double(value));
}

int mModeSweepSeconds(const QString &options, int index, QString &error)
{
    error.clear();
    const QStringList entries = options.split(QLatin1Char(','));
    if (index < 0 || index >= entries.size()) {
        error = QStringLiteral("Invalid M-Mode speed index %1, outside of 0..%2").arg(index).arg(entries.size());
        return 0;
    }
    bool read = false;
    const int seconds = entries.at(index).toInt(&read, 10);
    if (!read) {
        error = QStringLiteral("Invalid M-Mode speed ") + entries.at(index);
        return 0;
    }
    return seconds;
}

} // namespace DopplerGeometry
