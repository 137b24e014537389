/*
 * Decodes a byte string into a frame, its edges and a run of up to 64 operations on them. The
 * bytes are read in a fixed order: four sets of limits, the image area, shape, scan direction and
 * steering, the edges, then one code byte per operation followed by its arguments. The frame and
 * the edges last for the whole run, so each operation starts from what the earlier ones left.
 * Snapped and stepped values are compared with their limits here.
 */
#include "fuzz_doppler_box.h"

#include "RoiGeometry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Takes the input front to back; once it is used up every read gives zeros.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) { }

    bool empty() const { return m_pos >= m_size; }

    // The position advances by the full size even on a short read, which is what makes empty()
    // true. With 5 bytes and the position at 3, a 4-byte read copies 2, leaves the other 2 zero
    // and moves to 7; the inner min then keeps the next subtraction from wrapping.
    template <class T>
    T take()
    {
        T value{};
        unsigned char bytes[sizeof(T)] = {};
        const size_t n = std::min(sizeof(T), m_size - std::min(m_pos, m_size));
        // With nothing left, the source pointer could be null or past the end, which memcpy must
        // not get even for zero bytes.
        if (n)
            std::memcpy(bytes, m_data + m_pos, n);
        m_pos += sizeof(T);
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // Mostly small numbers near the interesting ones, sometimes anything.
    int integer()
    {
        const uint8_t kind = take<uint8_t>();
        switch (kind % 4) {
        case 0: return take<int32_t>();
        case 1: return int(take<int8_t>());
        case 2: return int(take<int16_t>()) * 100;
        default: return int(take<uint16_t>() % 1001) * 1000;
        }
    }

    double coordinate()
    {
        const uint8_t kind = take<uint8_t>();
        switch (kind % 6) {
        case 0: return take<double>(); // NaN, infinities, huge values
        case 1: return double(take<float>());
        case 2: return 0.0;
        default: return double(take<int16_t>());
        }
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

[[noreturn]] void fail(const char *what, const RoiLimits &l, int value)
{
    std::fprintf(stderr, "%s: limits %d..%d step %d, value %d\n", what, l.minimum, l.maximum, l.step, value);
    std::abort();
}

// Limits may arrive reversed, so the two ends are sorted first: 10..-5 accepts -5 to 10.
void checkWithin(const char *what, const RoiLimits &l, int value)
{
    if (value < std::min(l.minimum, l.maximum) || value > std::max(l.minimum, l.maximum))
        fail(what, l, value);
}

RoiLimits limits(Input &in)
{
    RoiLimits l;
    l.minimum = in.integer();
    l.maximum = in.integer();
    l.step = in.integer();
    return l;
}

} // namespace

void fuzzDopplerBox(const uint8_t *data, size_t size)
{
    Input in(data, size);
    RoiFrame frame;
    frame.left = limits(in);
    frame.right = limits(in);
    frame.top = limits(in);
    frame.bottom = limits(in);
    // Read into locals because the order in which constructor arguments in parentheses are
    // evaluated is unspecified.
    const double x = in.coordinate();
    const double y = in.coordinate();
    const double width = in.coordinate();
    const double height = in.coordinate();
    frame.area = QRectF(x, y, width, height);
    frame.shape = in.take<uint8_t>() % 3;
    frame.scanDirection = in.take<uint8_t>() % 5;
    frame.steer = in.integer();
    // Braces evaluate left to right, so the edges take their bytes in order.
    RoiEdges edges{in.integer(), in.integer(), in.integer(), in.integer()};

    for (int op = 0; op < 64 && !in.empty(); ++op) {
        const uint8_t code = in.take<uint8_t>();
        // One byte carries three choices: 0x41 gives quarter steps, the left limits and, from its
        // low three bits, operation 1.
        const RoiStep mode = (code & 0x80) ? RoiStep::Snapped : RoiStep::Quarter;
        const RoiLimits &l = (code & 0x40) ? frame.left : frame.bottom;
        switch (code % 8) {
        case 0: {
            const int value = in.integer();
            checkWithin("snapRoiValue", l, snapRoiValue(l, value));
            (void)roiFraction(l, value);
            break;
        }
        case 1: {
            int value = in.integer();
            const bool inside = stepRoiValue(l, value, in.integer(), mode);
            // A step that returns false on unusable limits promises nothing about the value.
            if (inside || l.usable())
                checkWithin("stepRoiValue", l, value);
            break;
        }
        case 2: moveRoi(frame, edges, in.integer(), in.integer(), mode); break;
        case 3: changeRoiSize(frame, edges, in.integer(), in.integer(), mode); break;
        case 4: setRoiAngle(frame, edges, in.integer()); break;
        case 5: {
            const QRect box = baseROI(frame, edges);
            (void)baselineLimitedArea(frame, frame.area, QRectF(box));
            break;
        }
        // Changing direction or shape mid-run makes later operations meet edges left under the
        // previous one.
        case 6: frame.scanDirection = in.take<uint8_t>() % 5; break;
        default: frame.shape = in.take<uint8_t>() % 3; break;
        }
    }
}
