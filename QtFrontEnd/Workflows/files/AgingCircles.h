#pragma once

#include <QList>

#include <cstdint>
#include <optional>

// The aging-indicator circles of the sheep workflow without widgets: trunk
// diameters from a caliper table's points, scaled to the image and placed in
// two columns at the top corners of the image area. The numbers are the
// unit's 8- and 16-bit fields, computed as the control manager receives them.
namespace AgingCircles {

struct CircleDef {
    int side; // 0 left, 1 right
    uint8_t age; // days of gestation
};

struct AgingCircle {
    int side = 0;
    uint8_t age = 0;
    uint8_t size = 0; // trunk diameter in millimetres
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t radius = 0;
    uint8_t style = 2;
};

// The size for age in table points (x diameter, y age, ascending in y): the
// x of the first point whose y equals the age, else interpolated in single
// precision towards the first point after the first whose y is above it;
// none when no point qualifies.
std::optional<uint8_t> sizeForAge(const int32_t (*points)[2], int pointCount, uint8_t age);

// The circles of defs that the table gives a size for, in order.
QList<AgingCircle> build(const QList<CircleDef> &defs, const int32_t (*points)[2], int pointCount);

// Radius from the scale (nanometres per pixel, above 0), then the places:
// both columns' centres as far from their edges as the widest left circle
// sets, every centre as far down as the widest circle sets, below the image
// area's top when that area is lower than 600 pixels.
void scaleAndPlace(QList<AgingCircle> &circles, int scale, int areaWidth, int areaTop, int areaHeight);

} // namespace AgingCircles
