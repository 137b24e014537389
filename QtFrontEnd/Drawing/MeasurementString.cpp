#include "MeasurementString.h"

#include "MeasurementFormat.h"
#include "MeasurementScale.h"
#include "Settings.h"
#include "VideoPane.h"

namespace {

// Everything one label depends on, read afresh at every call.
MeasurementFormat::Reading readNow(int side)
{
    MeasurementFormat::Reading reading;
    reading.scanMode = Settings::value(Cfg_Settings::SCAN_MODE).toString();
    reading.mModeSpeedOptions = Settings::value(Cfg_Settings::M_MODE_SPEED_OPTIONS).toString();
    reading.mModeSpeedIndex = Settings::value(Cfg_Settings::M_MODE_SPEED_INDEX).toInt();
    reading.pwdSpeed = Settings::value(Cfg_Settings::PWD_SPEED).toInt();
    reading.baseline = Settings::value(Cfg_Settings::BASELINE).toString();
    reading.distanceUnits = Settings::value(Cfg_Settings::DISTANCE_UNITS).toString();
    reading.scale = MeasurementScale::forSide(side);
    const VideoPane *pane = VideoPane::Instance();
    reading.paneWidth = pane ? pane->width() : 0;
    return reading;
}

} // namespace

QString measurementString(
    const QLineF &line, float value, bool valueGiven, int side, float stripHeight, const Table *table)
{
    return MeasurementFormat::format(readNow(side), line, value, valueGiven, side, stripHeight, table);
}

QString areaString(float area, int side)
{
    // By the location of its side, never as a strip side: an area traced in
    // the M-mode or Doppler strip is still square millimetres, not a time
    // or a velocity.
    return measurementString(QLineF(), area, true, MeasurementScale::locationOfSide(side), 0, nullptr);
}

bool getBaseline(float &lower, float &upper)
{
    return MeasurementFormat::parseBaseline(Settings::value(Cfg_Settings::BASELINE).toString(), lower, upper);
}
