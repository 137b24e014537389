/*
 * Turns a caliper table and a list of ages into circles with sizes, radii and centres. build()
 * comes first and drops the ages without a size; scaleAndPlace() then changes the circles in
 * place, in two passes, because the centres depend on the widest radius of the whole list.
 */
#include "AgingCircles.h"

#include <algorithm>

namespace AgingCircles {

std::optional<uint8_t> sizeForAge(const int32_t (*points)[2], int pointCount, uint8_t age)
{
    for (int i = 0; i < pointCount; ++i) {
        const int32_t x = points[i][0];
        const int32_t y = points[i][1];
        if (y == age)
            return uint8_t(x);
        // With points (10, 30) and (20, 50), age 40 gives 10 + 10 * (10 / 20) = 15. Age 20 lies
        // below the first point and extends the same line down to 5. Fractions are cut off, not
        // rounded.
        if (i > 0 && y > age) {
            const float x0 = float(points[i - 1][0]);
            const float y0 = float(points[i - 1][1]);
            const float size = x0 + (float(x) - x0) * ((float(age) - y0) / (float(y) - y0));
            return uint8_t(int(size));
        }
    }
    return std::nullopt;
}

QList<AgingCircle> build(const QList<CircleDef> &defs, const int32_t (*points)[2], int pointCount)
{
    QList<AgingCircle> circles;
    for (const CircleDef &def : defs) {
        if (const std::optional<uint8_t> size = sizeForAge(points, pointCount, def.age)) {
            AgingCircle circle;
            circle.side = def.side;
            circle.age = def.age;
            circle.size = *size;
            circles << circle;
        }
    }
    return circles;
}

void scaleAndPlace(QList<AgingCircle> &circles, int scale, int areaWidth, int areaTop, int areaHeight)
{
    // At scale 100000 this is 10 pixels per millimetre: size 25 gives diameter 250 and radius 125.
    // As the widest circle its centre lies (250 + 6) / 2 = 128 from the edge, a gap of 3 pixels.
    const float pixelsPerMm = 1000000.0f / float(scale);
    uint16_t left = 0;
    uint16_t right = 0;
    for (AgingCircle &circle : circles) {
        const auto diameter = static_cast<unsigned>(pixelsPerMm * float(circle.size) + 0.5f);
        circle.radius = uint16_t(uint16_t(diameter) / 2);
        uint16_t &widest = circle.side == 0 ? left : right;
        widest = std::max<uint16_t>(widest, uint16_t(2 * circle.radius));
    }
    const uint16_t fromEdge = uint16_t((left + 6) / 2);
    uint16_t y = uint16_t((std::max(left, right) + 6) / 2);
    if (areaHeight < 600)
        y = uint16_t(y + areaTop);
    for (AgingCircle &circle : circles) {
        circle.x = circle.side == 0 ? fromEdge : uint16_t(areaWidth - fromEdge);
        circle.y = y;
    }
}

} // namespace AgingCircles
