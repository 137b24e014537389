// Feeds arbitrary limits, positions, steering, image geometry (NaN and
// infinite floats among them) and BASELINE texts to the arithmetic of the
// Doppler overlays, under UBSan: no division by zero, no float cast to an int
// it does not fit, no signed overflow, and the results keep their promises
// (values inside their limits, labels inside the strip, at most 11 of them).
//
// The input's first byte chooses a family of functions; each family reads the
// rest of the input its own way, so that a family added later does not change
// what the others see.

#include "fuzz_doppler_box.h"
#include "DopplerGeometry.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QLineF>
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

// Any bit pattern, so that infinities, NaNs and denormals come up as often
// as ordinary numbers.
float anyFloat(FuzzedDataProvider &data)
{
    const uint32_t bits = data.ConsumeIntegral<uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One of the texts the unit sends, or anything.
QString oneOfOrAny(FuzzedDataProvider &data, std::initializer_list<const char *> known)
{
    const std::size_t pick = data.ConsumeIntegralInRange<std::size_t>(0, known.size());
    return pick < known.size() ? QString::fromLatin1(known.begin()[pick])
                               : QString::fromStdString(data.ConsumeRandomLengthString(64));
}

[[noreturn]] void fail(const char *what, double a = 0, double b = 0)
{
    std::fprintf(stderr, "%s (%g, %g)\n", what, a, b);
    std::abort();
}

// Small numbers as often as any: limits and positions near the real ones
// reach the interesting branches, the ends of int reach the overflows.
int anyInt(FuzzedDataProvider &data)
{
    return data.ConsumeBool() ? data.ConsumeIntegralInRange(-2000, 2000) : data.ConsumeIntegral<int>();
}

bool farInside(const QPoint &point)
{
    return qAbs(point.x()) <= 1000000 && qAbs(point.y()) <= 1000000;
}

// The scan-line cursors: the step grid, the scan line of either probe, the
// steered gate and its labels.
void scanLineFamily(FuzzedDataProvider &data)
{
    using namespace DopplerGeometry;

    const int minimum = anyInt(data);
    const int maximum = anyInt(data);
    const int step = anyInt(data);
    int value = anyInt(data);
    const int before = value;
    const Adjusted adjusted = adjustScaled(minimum, maximum, step, value, anyInt(data));
    if (maximum >= minimum && (value < minimum || value > maximum))
        fail("adjustScaled left the limits", value, maximum);
    if (maximum < minimum && value != before)
        fail("adjustScaled moved a value without limits", value, before);
    if (adjusted == Adjusted::Inside && step > 0 && value % step != 0)
        fail("adjustScaled left the grid", value, step);
    if (adjusted == Adjusted::NoGrid && step > 0 && maximum >= minimum)
        fail("a grid reported as none", step);

    const QRectF area(anyInt(data), anyInt(data), anyInt(data), anyInt(data));
    const int position = anyInt(data);
    const QLine linear = linearLine(area, position);
    if (!farInside(linear.p1()) || !farInside(linear.p2()) || linear.x1() != linear.x2())
        fail("linear line", linear.x1(), linear.x2());

    const QPoint apex(data.ConsumeIntegralInRange(-5000, 5000), data.ConsumeIntegralInRange(-5000, 5000));
    const float alpha = anyFloat(data);
    const QLine ray = sectorLine(apex, anyFloat(data), anyFloat(data), sectorAngle(alpha, position));
    if (ray.y1() > ray.y2())
        fail("sector ray runs upwards", ray.y1(), ray.y2());

    Gate gate;
    gate.line = data.ConsumeBool() ? linear : ray;
    gate.steer = anyInt(data);
    gate.depth = anyInt(data);
    gate.size = anyInt(data);
    gate.gateAngle = anyInt(data);
    gate.lineWidth = gateLineWidth(area.width(), anyInt(data));
    gate.scanDirection = data.ConsumeIntegralInRange(-1, 4);
    if (gate.lineWidth < 2)
        fail("gate line width", gate.lineWidth);
    const GateLines lines = gateLines(gate);
    const int outside = gateXCoordsValid(lines, area);
    if (outside < -1 || outside > 1)
        fail("gateXCoordsValid", outside);
    const QRect bounds = gateBoundingRect(lines);
    if (!farInside(bounds.topLeft() + QPoint(1, 1)) || !farInside(bounds.bottomRight() - QPoint(1, 1)))
        fail("gate bounds", bounds.left(), bounds.right());
    rotatedExtendedLine(
        QLineF(anyFloat(data), anyFloat(data), anyFloat(data), anyFloat(data)), anyInt(data), gate.scanDirection);

    const QString baseline = oneOfOrAny(data, {"-30:30", "0:0", "30:-30", "-29.5:29.5", "nan:inf"});
    const double spacing = data.ConsumeBool() ? double(anyFloat(data)) : double(anyInt(data));
    const int height = data.ConsumeBool() ? data.ConsumeIntegralInRange(0, 2000) : data.ConsumeIntegral<int>();
    float low = 0;
    float high = 0;
    if (parseBaseline(baseline, low, high)) {
        if (!std::isfinite(low) || !std::isfinite(high) || !(high > low))
            fail("baseline accepted", low, high);
        const QList<int> labels = flowLabelValues(low, high, spacing);
        if (labels.size() > 11)
            fail("too many labels", labels.size());
        for (int i = 0; i < labels.size(); ++i) {
            if (double(labels.at(i)) > double(high) || (i > 0 && labels.at(i) <= labels.at(i - 1)))
                fail("label out of order", labels.at(i), high);
            const QPoint at = flowTextPosition(low, high, float(labels.at(i)), height);
            if (at.x() != 10 || (height >= 24 && height < 1000000 && (at.y() < height / 2 + 12 || at.y() > height)))
                fail("label outside the strip", at.y(), height);
            const QString text = flowText(float(labels.at(i)));
            if (text.contains(QLatin1String("nan")) || text.contains(QLatin1String("inf")))
                fail("label text");
        }
    }
    flowTextPosition(anyFloat(data), anyFloat(data), anyFloat(data), height);

    QString error;
    const int seconds = mModeSweepSeconds(oneOfOrAny(data, {"2,4,8", "", "2,,8"}), anyInt(data), error);
    if (!error.isEmpty() && seconds != 0)
        fail("sweep time with an error", seconds);
}

// A family is one entry, chosen by the input's first byte: the scan line
// and gate, then the colour box (which reads the rest of the input itself).
constexpr int kFamilies = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size == 0)
        return 0;
    if (bytes[0] % kFamilies == 1) {
        fuzzDopplerBox(bytes + 1, size - 1);
        return 0;
    }
    FuzzedDataProvider data(bytes + 1, size - 1);
    scanLineFamily(data);
    return 0;
}
