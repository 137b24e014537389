#include "RoiGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr double kMillion = 1000000.0;
// Coordinates and edges are kept within this, so that sums and differences of
// them never overflow an int, whatever the image geometry says.
constexpr double kCoordinateLimit = 1 << 28;
constexpr int64_t kStepsLimit = int64_t(1) << 30;

// trunc() into an int: NaN gives 0, and values beyond the int range the
// nearest bound, where a plain cast would be undefined.
int toInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(std::trunc(value), -kCoordinateLimit, kCoordinateLimit));
}

int clampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The edge's limits clamp even when they make no grid: with the maximum below
// the minimum the two are taken the other way round.
int64_t clampTo(const RoiLimits &limits, int64_t value)
{
    const int64_t low = std::min(limits.minimum, limits.maximum);
    const int64_t high = std::max(limits.minimum, limits.maximum);
    return std::clamp(value, low, high);
}

int boundedSteps(int n)
{
    return int(std::clamp<int64_t>(n, -kStepsLimit, kStepsLimit));
}

// Pixels of the area as millionths of its width or height.
int toMillionths(double pixels, double extent)
{
    return toInt(pixels * kMillion / extent);
}
} // namespace

bool RoiFrame::hasArea() const
{
    return std::isfinite(area.left()) && std::isfinite(area.top()) && std::isfinite(area.width())
        && std::isfinite(area.height()) && area.width() > 1 && area.height() > 1
        && std::abs(area.left()) < kCoordinateLimit && std::abs(area.top()) < kCoordinateLimit
        && area.width() < kCoordinateLimit && area.height() < kCoordinateLimit;
}

double RoiFrame::steerSine() const
{
    // π to eleven decimals, as Drawing::degreesToRadians and the control
    // manager's image geometry use it.
    return std::sin(double(steer) * 3.14159265359 / 180);
}

int snapRoiValue(const RoiLimits &limits, int value, bool *unusable)
{
    if (unusable)
        *unusable = !limits.usable();
    if (!limits.usable())
        return int(clampTo(limits, value));
    const int64_t step = limits.step;
    const int64_t snapped = step * ((int64_t(value) + step / 2) / step);
    return int(clampTo(limits, snapped));
}

bool stepRoiValue(const RoiLimits &limits, int &value, int n, RoiStep mode, bool *unusable)
{
    if (unusable)
        *unusable = !limits.usable();
    if (!limits.usable()) {
        value = int(clampTo(limits, value));
        return false;
    }
    int64_t unit = limits.step;
    if (mode == RoiStep::Snapped)
        value = snapRoiValue(limits, value);
    else
        unit = limits.step / 4;
    const int64_t moved = int64_t(value) + int64_t(boundedSteps(n)) * unit;
    if (moved > limits.maximum) {
        value = limits.maximum;
        return false;
    }
    if (moved < limits.minimum) {
        value = limits.minimum;
        return false;
    }
    value = int(moved);
    return true;
}

float roiFraction(const RoiLimits &limits, int value)
{
    return float(snapRoiValue(limits, value)) / 1000000.0f;
}

QRect baseROI(const RoiFrame &frame, const RoiEdges &edges)
{
    // Single precision, as the control manager lays its image out.
    const float left = float(frame.area.left());
    const float top = float(frame.area.top());
    const float width = float(frame.area.width());
    const float height = float(frame.area.height());
    const int x1 = toInt(left + width * roiFraction(frame.left, edges.left));
    const int x2 = toInt(left + width * roiFraction(frame.right, edges.right));
    const int y1 = toInt(top + height * roiFraction(frame.top, edges.top));
    const int y2 = toInt(top + height * roiFraction(frame.bottom, edges.bottom));
    QRect rect(x1, y1, x2 - x1, y2 - y1);
    if (frame.shape == RoiFrame::Parallelogram && frame.flipped())
        rect.moveLeft(toInt(x1 - rect.height() * frame.steerSine()));
    return rect;
}

QRectF baselineLimitedArea(const RoiFrame &frame, const QRectF &area, const QRectF &box)
{
    if (frame.shape != RoiFrame::Parallelogram)
        return area;
    const double sine = frame.steerSine();
    const int offset =
        frame.flipped() ? toInt((area.bottom() - box.bottom()) * sine) : toInt((box.top() - area.top()) * sine);
    QRectF limited = area;
    if (offset > 0)
        limited.setLeft(area.left() + offset);
    else
        limited.setRight(area.right() + offset);
    return limited;
}

bool moveRoi(const RoiFrame &frame, RoiEdges &edges, int dx, int dy, RoiStep mode)
{
    dx = boundedSteps(dx);
    dy = boundedSteps(dy);
    if (frame.shape == RoiFrame::Sector && frame.flipped())
        dy = -dy;

    // Both edges of an axis move, or neither: the box keeps its size.
    int left = edges.left;
    int right = edges.right;
    const bool movedX = stepRoiValue(frame.left, left, dx, mode) && stepRoiValue(frame.right, right, dx, mode);
    if (movedX) {
        edges.left = left;
        edges.right = right;
    }
    int top = edges.top;
    int bottom = edges.bottom;
    const bool movedY = stepRoiValue(frame.top, top, dy, mode) && stepRoiValue(frame.bottom, bottom, dy, mode);
    if (movedY) {
        edges.top = top;
        edges.bottom = bottom;
    }

    if (frame.shape != RoiFrame::Sector) {
        // Without an image area there is nothing to keep the box inside, and
        // no width or height to divide by.
        if (!frame.hasArea())
            return movedX && movedY;
        const QRectF &a = frame.area;
        const QRectF r(baseROI(frame, edges));
        const QRectF l = baselineLimitedArea(frame, a, r);
        auto shiftHorizontally = [&](double toX) {
            const int newLeft = toInt((toInt(toX) - a.left()) / a.width() * kMillion - 1);
            edges.right = clampToInt(int64_t(edges.right) + (int64_t(newLeft) - edges.left));
            edges.left = newLeft;
        };
        if (r.right() > l.right())
            shiftHorizontally(l.right() - r.width() - 1);
        else if (r.left() < l.left())
            shiftHorizontally(l.left() + 1);
        if (r.bottom() > a.bottom()) {
            const int newTop = toInt((toInt(a.bottom() - r.height() - 1) - a.top()) / a.height() * kMillion - 1);
            edges.bottom = clampToInt(int64_t(edges.bottom) + (int64_t(newTop) - edges.top));
            edges.top = newTop;
        }
    } else {
        if (edges.bottom > frame.bottom.maximum) {
            edges.top = clampToInt(int64_t(edges.top) - (int64_t(edges.bottom) - frame.bottom.maximum));
            edges.bottom = frame.bottom.maximum;
        }
        if (edges.right > frame.right.maximum) {
            edges.left = clampToInt(int64_t(edges.left) - (int64_t(edges.right) - frame.right.maximum));
            edges.right = frame.right.maximum;
        }
    }
    return movedX && movedY;
}

bool changeRoiSize(const RoiFrame &frame, RoiEdges &edges, int dx, int dy, RoiStep mode)
{
    dx = boundedSteps(dx);
    dy = boundedSteps(dy);
    const bool flipped = frame.flipped() && frame.shape != RoiFrame::Sector;
    if (frame.shape == RoiFrame::Sector && frame.flipped())
        dy = -dy;

    const bool grewX = stepRoiValue(frame.right, edges.right, dx, mode);
    edges.right = clampToInt(std::max<int64_t>(edges.right, int64_t(edges.left) + frame.right.step));
    bool grewY;
    if (!flipped) {
        grewY = stepRoiValue(frame.bottom, edges.bottom, dy, mode);
        edges.bottom = clampToInt(std::max<int64_t>(edges.bottom, int64_t(edges.top) + frame.bottom.step));
    } else {
        grewY = stepRoiValue(frame.top, edges.top, dy, mode);
        edges.top = clampToInt(std::min<int64_t>(edges.top, int64_t(edges.bottom) - frame.bottom.step));
    }

    if (frame.shape != RoiFrame::Sector) {
        if (!frame.hasArea())
            return grewX && grewY;
        const QRectF &a = frame.area;
        const QRectF r(baseROI(frame, edges));
        const QRectF l = baselineLimitedArea(frame, a, r);
        if (r.right() > l.right())
            edges.right = clampToInt(int64_t(edges.left) + toMillionths(l.right() - r.left(), a.width()));
        if (r.left() < l.left())
            edges.left = clampToInt(int64_t(edges.right) - toMillionths(r.right() - l.left(), a.width()));
        if (r.bottom() > a.bottom())
            edges.bottom = clampToInt(int64_t(edges.top) + toMillionths(a.bottom() - r.top(), a.height()));
        if (r.top() < a.top())
            edges.top = clampToInt(int64_t(edges.bottom) - toMillionths(r.bottom() - a.top(), a.height()));
    } else {
        edges.bottom = std::min(edges.bottom, frame.bottom.maximum);
        edges.right = std::min(edges.right, frame.right.maximum);
    }
    return grewX && grewY;
}

int roiSteerFor(const RoiFrame &frame, int steer)
{
    // A flipped image is steered the other way on the screen.
    return frame.flipped() ? clampToInt(-int64_t(steer)) : steer;
}

bool setRoiAngle(RoiFrame &frame, RoiEdges &edges, int steer)
{
    const int next = roiSteerFor(frame, steer);
    if (next == frame.steer)
        return false;
    const QRect before = baseROI(frame, edges);
    frame.steer = next;
    if (!frame.flipped())
        return false;
    // The slant grows from the bottom edge: move the box by the change of
    // its left edge, a pixel counting as a quarter step.
    const QRect after = baseROI(frame, edges);
    moveRoi(frame, edges, before.left() - after.left(), 0, RoiStep::Quarter);
    return true;
}
