/*
 * Works out the scan line at m_position for a sector or a linear probe and gives derived drawings
 * a delayed write and a pointer reset. The calculations are left to DopplerGeometry; the code here
 * feeds it the image area, sector parameters and settings. The probe shape is read once, at
 * construction, and both line and hasImageGeometry choose their branch by it.
 */
#include "LineDrawing.h"

#include "CpfLog.h"
#include "DopplerGeometry.h"
#include "Settings.h"

#include <QCursor>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
using S = Cfg_Settings;
constexpr int kWriteDelayMs = 250;
constexpr int kSectorProbe = 1;
} // namespace

LineDrawing::LineDrawing(QWidget *parent, const QPoint &start)
    : Drawing(parent, start),
      m_lastPosition(start),
      m_probeShape(Settings::value(S::PROBE_SHAPE).toInt()),
      m_writeTimer(new QTimer(this))
{
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(kWriteDelayMs);
    // timeout is virtual, so the timer reaches a derived class's override although the base is
    // named here.
    connect(m_writeTimer, &QTimer::timeout, this, &LineDrawing::timeout);
}

QLine LineDrawing::line() const
{
    if (m_probeShape != kSectorProbe)
        return DopplerGeometry::linearLine(ultrasoundImageArea(), m_position);
    QPoint apex;
    float r1 = 0;
    float r2 = 0;
    float alpha = 0;
    getSectorParams(apex, r1, r2, alpha);
    const float angle = float(degreesToRadians(DopplerGeometry::sectorAngle(alpha, m_position)));
    return getSectorLine(apex, r1, r2, angle);
}

QLine LineDrawing::getSectorLine(const QPoint &apex, const float &r1, const float &r2, const float &angle)
{
    return DopplerGeometry::sectorLine(apex, r1, r2, angle);
}

QRect LineDrawing::boundingRect() const
{
    const QLine l = line();
    return QRect(QPoint(qMin(l.x1(), l.x2()), qMin(l.y1(), l.y2())), QPoint(qMax(l.x1(), l.x2()), qMax(l.y1(), l.y2())))
        .adjusted(-2, -2, 2, 2);
}

// Nothing to write at this level; a derived drawing overrides it to store its settings when the
// delay ends.
void LineDrawing::timeout()
{
}

bool LineDrawing::hasImageGeometry() const
{
    const QRectF area = ultrasoundImageArea();
    // Written as a negated test so that a width or height that is not a number is refused too.
    if (!(area.width() > 0 && area.height() > 0))
        return false;
    if (m_probeShape != kSectorProbe)
        return true;
    QPoint apex;
    float r1 = 0;
    float r2 = 0;
    float alpha = 0;
    getSectorParams(apex, r1, r2, alpha);
    // A linear line needs only the area, but a sector line is built from these values and has no
    // usable ends if one is infinite or not a number.
    return std::isfinite(r1) && std::isfinite(r2) && std::isfinite(alpha);
}

void LineDrawing::restartWriteTimer()
{
    // Starting a running timer begins its delay anew: steps at 0, 100 and 200 ms lead to one
    // timeout, at about 450 ms.
    m_writeTimer->start();
}

void LineDrawing::returnPointerHome()
{
    if (parentWidget())
        QCursor::setPos(parentWidget()->mapToGlobal(kPointerHome));
    // Set along with the pointer, so the next move is measured from the home point and the jump is
    // not counted.
    m_lastPosition = kPointerHome;
}

// Changes value in place and returns true only for a result inside the limits. Reaching a limit
// and having no usable step grid both return false, but only the latter is logged. The limits are
// read afresh at each call.
bool adjustScaled(Cfg_Settings::SettingId id, int &value, int steps)
{
    const Cfg_Settings::SettingLimits live = Settings::limits(id);
    // Saved for the log line, as the call below may change value.
    const int before = value;
    switch (DopplerGeometry::adjustScaled(live.minimum(), live.maximum(), live.step(), value, steps)) {
    case DopplerGeometry::Adjusted::Inside: return true;
    case DopplerGeometry::Adjusted::AtLimit: return false;
    case DopplerGeometry::Adjusted::NoGrid: break;
    }
    CPF_LOG(WARN, "Drawing/LineDrawing.cpp")
        << "No step grid for setting " << int(id) << " (minimum " << live.minimum() << ", maximum " << live.maximum()
        << ", step " << live.step() << "): " << before << " kept as " << value;
    return false;
}

QLineF rotatedExtendedLine(const QLineF &line, int angle)
{
    return DopplerGeometry::rotatedExtendedLine(line, angle, Settings::value(S::SCAN_DIRECTION).toInt());
}

void drawFlowText(QPainter &painter, float low, float high, float value, int height)
{
    painter.drawText(DopplerGeometry::flowTextPosition(low, high, value, height), DopplerGeometry::flowText(value));
}

int mModeSweepSeconds()
{
    QString error;
    const int seconds = DopplerGeometry::mModeSweepSeconds(
        Settings::value(S::M_MODE_SPEED_OPTIONS).toString(), Settings::value(S::M_MODE_SPEED_INDEX).toInt(), error);
    // A problem with the options is only logged; the caller still gets the number of seconds the
    // helper returned.
    if (!error.isEmpty())
        CPF_LOG(ERROR, "Drawing/LineDrawing.cpp") << error;
    return seconds;
}
