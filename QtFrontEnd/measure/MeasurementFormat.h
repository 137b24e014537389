#pragma once

#include <QLineF>
#include <QString>

struct Table;

// The formatting of every measured value shown over the image, apart from
// where its inputs come from: the caller reads the settings and the scale
// (measurementString in the drawings), this turns them into a text. Pure, so
// it is tested and fuzzed without a control manager or a window.
namespace MeasurementFormat {

// What one formatting reads, as read.
struct Reading {
    QString scanMode; // SCAN_MODE
    QString mModeSpeedOptions; // M_MODE_SPEED_OPTIONS
    int mModeSpeedIndex = 0; // M_MODE_SPEED_INDEX
    int pwdSpeed = 0; // PWD_SPEED
    QString baseline; // BASELINE
    QString distanceUnits; // DISTANCE_UNITS
    float scale = 0; // nm per pixel at the side's location
    int paneWidth = 0; // width of the video pane
};

QString format(const Reading &reading, const QLineF &line, float value, bool valueGiven, int side, float stripHeight,
    const Table *table);

// BASELINE "lower:upper" in cm/s; -29 and 29 unless the text has two parts.
bool parseBaseline(const QString &text, float &lower, float &upper);

} // namespace MeasurementFormat
