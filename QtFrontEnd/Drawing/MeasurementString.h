#pragma once

#include "Drawing.h"

#include <QLineF>
#include <QString>

struct Table;

// The text of a measured length, area, strip time, heart rate or velocity in
// video-pane pixels, in the user's units. Reads the settings and the scale of
// the side's screen location at every call, so a label follows a change of
// units, scale, sweep or velocity range at once. stripHeight 0 stands for 270.
QString measurementString(
    const QLineF &line, float value, bool valueGiven, int side, float stripHeight, const Table *table);

// An area in square pixels, scaled with the location of the side it was
// traced on; never with a table line.
QString areaString(float area, int side = Drawing::WholePane);

// BASELINE as the strip's velocity range: lower at the bottom edge, upper at
// the top, in cm/s; -29 and 29 when the text is not two parts.
bool getBaseline(float &lower, float &upper);
