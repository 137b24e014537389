#pragma once

#include <QRect>
#include <QRectF>

// The colour box's arithmetic without widgets or settings: its four edges in
// millionths against the live limits of P1_ROI, P2_ROI, R1_ROI and R2_ROI and
// the image area they are laid on. RoiDrawing feeds it from the settings; the
// fuzz target feeds it arbitrary limits and geometry.

// The live limits of one edge's setting.
struct RoiLimits {
    int minimum = 0;
    int maximum = -1;
    int step = 0;

    // A step of 0 (or less) or a maximum below the minimum gives no grid to
    // snap to or step along: such limits only clamp.
    bool usable() const { return step > 0 && maximum >= minimum; }
};

// How an edge moves: keys by whole steps after snapping onto the grid
// (Snapped), the pointer and the steering compensation by quarter steps
// without snapping (Quarter).
enum class RoiStep { Quarter = 0, Snapped = 1 };

// Left (P1_ROI), top (R1_ROI), right (P2_ROI) and bottom (R2_ROI), in
// millionths of the image width or height (of the sector's opening and of
// the way between its radii for the sector shape).
struct RoiEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const RoiEdges &) const = default;
};

// What the box is laid on.
struct RoiFrame {
    enum Shape { Rectangle = 0, Sector = 1, Parallelogram = 2 };

    QRectF area; // the image in pane coordinates
    int shape = Rectangle;
    int scanDirection = 0; // 2 and 3: the image is flipped top to bottom
    int steer = 0; // degrees
    RoiLimits left, right, top, bottom; // P1_ROI, P2_ROI, R1_ROI, R2_ROI

    bool flipped() const { return scanDirection == 2 || scanDirection == 3; }
    // Whether the image area is there to lay the box on: finite, and more
    // than a pixel each way (an area not yet pushed reads as 0 by 0 or 1 by 1).
    bool hasArea() const;
    double steerSine() const;
};

// The value on the step grid nearest to value, clamped to the limits. With
// unusable limits the value is only clamped; *unusable (when given) says so.
int snapRoiValue(const RoiLimits &limits, int value, bool *unusable = nullptr);
// Moves value by n units (a step after snapping, or a quarter step unsnapped)
// and keeps it within the limits: false when it had to be clamped. Unusable
// limits only clamp, move nothing and give false.
bool stepRoiValue(const RoiLimits &limits, int &value, int n, RoiStep mode, bool *unusable = nullptr);
// The snapped value as a fraction of 1,000,000.
float roiFraction(const RoiLimits &limits, int value);

// The box's unslanted rectangle in pane coordinates.
QRect baseROI(const RoiFrame &frame, const RoiEdges &edges);
// The part of area in which the parallelogram's unslanted rectangle box must
// lie so that its slanted sides stay inside the image; area itself for the
// other shapes.
QRectF baselineLimitedArea(const RoiFrame &frame, const QRectF &area, const QRectF &box);

// Moves the box as a whole: true when both axes moved. An axis whose step
// would take an edge past its limit stays as it was. Then the box is kept
// inside the image (when the area is there) or, for the sector, inside the
// maxima of the right and bottom edges.
bool moveRoi(const RoiFrame &frame, RoiEdges &edges, int dx, int dy, RoiStep mode);
// Grows or shrinks the box at its right edge and at its bottom edge (top edge
// of a flipped rectangle or parallelogram), never below one step: true when
// both steps were taken unclamped.
bool changeRoiSize(const RoiFrame &frame, RoiEdges &edges, int dx, int dy, RoiStep mode);
// A new steering angle. On a flipped image the parallelogram turns about its
// bottom edge, so the box is moved to keep its place on the screen: true
// when it was moved. An unchanged angle changes nothing.
bool setRoiAngle(RoiFrame &frame, RoiEdges &edges, int steer);
// The steering angle as the frame stores it for a STEER value.
int roiSteerFor(const RoiFrame &frame, int steer);
