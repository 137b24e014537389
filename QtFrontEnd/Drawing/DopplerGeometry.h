#pragma once

#include <QLine>
#include <QLineF>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

// The geometry and the label arithmetic of the scan-line cursors (the
// pulsed-wave gate and the M-mode line), apart from where their inputs come
// from: the drawings read the settings and the image geometry, this turns
// them into lines, steps and labels. Pure, so that it is tested and fuzzed
// without a control manager or a window.
//
// Every value here may come from the control manager as any text, so floats
// may be NaN or infinite and integers anything: no conversion to int is
// left to the compiler (a NaN or an out-of-range float cast to int is
// undefined), and no division is made by a value that can be 0.
namespace DopplerGeometry {

// A float or double cut towards zero to an int; NaN gives 0, values beyond
// a million pixels either way are held there (no screen is that large, and
// sums of such coordinates stay inside int).
int truncated(double value);
// The same, rounded to the nearest int.
int rounded(double value);

// How adjustScaled ended.
enum class Adjusted {
    Inside, // moved on the step grid, inside the limits
    AtLimit, // held at the minimum or the maximum
    NoGrid, // a step of 0 or less, or no range: only clamped, nothing moved
};

// value first falls onto the grid of step (the division drops the fraction)
// and then moves by steps steps; kept within minimum and maximum. Without a
// grid (step <= 0) the value is only clamped into the range; without a range
// (maximum below minimum) it stays as it is.
Adjusted adjustScaled(int minimum, int maximum, int step, int &value, int steps);

// The scan line of a linear probe at position (thousandths of the image
// width), from the top to the bottom of area.
QLine linearLine(const QRectF &area, int position);
// The ray of a sector probe at angle (radians, 0 straight down, positive to
// the right) from radius r1 to radius r2 about apex, upper end first.
QLine sectorLine(const QPoint &apex, float r1, float r2, float angle);
// The angle (degrees) of the ray at position (thousandths) of a sector that
// opens by alpha degrees; 500 is the middle ray.
float sectorAngle(float alpha, int position);

// line turned by angle degrees about its first point (Qt's convention,
// counter-clockwise on the screen) and stretched to span the same height as
// line; with scanDirection 2 or 3 shifted sideways so that it turns about the
// lower end. A turned line without height is returned as turned, unstretched.
QLineF rotatedExtendedLine(const QLineF &line, int angle, int scanDirection);

// What the gate's four lines are made from.
struct Gate {
    QLine line; // the unsteered scan line
    int steer = 0; // degrees
    int depth = 0; // thousandths of the steered line, centre of the volume
    int size = 0; // thousandths of the line's height
    int gateAngle = 0; // degrees, Qt's convention
    int lineWidth = 2; // half the length of a mark
    int scanDirection = 0;
};

struct GateLines {
    QLineF above; // the steered line above the sample volume
    QLineF below; // the steered line below it
    QLineF topMark;
    QLineF bottomMark;
};

GateLines gateLines(const Gate &gate);
// -1 when an end of the sample volume lies left of area, +1 right of it, 0
// when both are inside.
int gateXCoordsValid(const GateLines &lines, const QRectF &area);
// Half the length of a mark: the image width's share of 20 pixels on the
// full-width image, at least 2.
int gateLineWidth(double areaWidth, int fullWidth);
// The rectangle spanned by a line's rounded end points.
QRect spannedRect(const QLineF &line);
// The union of the four lines' rectangles, widened by 1 on every side.
QRect gateBoundingRect(const GateLines &lines);

// BASELINE "low:high" in cm/s. False (no velocity labels) unless it has
// exactly two parts, both numbers, high above low.
bool parseBaseline(const QString &text, float &low, float &high);
// The velocities labelled down the spectrum strip: every spacing (at least 5)
// from the grid point at or towards zero from low up to high, at most 11.
QList<int> flowLabelValues(float low, float high, double spacing);
// Where the label of value starts (baseline) in a pane height high: in the
// lower half, the highest velocity at the top of the strip.
QPoint flowTextPosition(float low, float high, float value, int height);
QString flowText(float value);

// The sweep time in seconds at index of the comma-separated options; 0 and
// an error text (empty when there is none) for an index outside the list or
// an entry that is no integer.
int mModeSweepSeconds(const QString &options, int index, QString &error);

} // namespace DopplerGeometry
