/*
 * Shows the battery and mains state and guards the unit against running empty. A timer calls
 * setStatusC, which reads the power supply files through pollOnce; the setters store each value,
 * mark it as read and repaint on a change. checkLevel then acts on the stored level: it shuts down
 * or starts the alarm timer, whose powerAlarm sounds and sets its own next interval. setStatus is
 * a second reader that feeds the same setters from the gauge's uevent file.
 */
#include "BatteryWidget.h"

#include "CommandRunner.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "MessageDialog.h"
#include "ShutdownDialog.h"
#include "SideBar.h"

#include <QFile>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
const char *const kPresentFile = "/sys/class/power_supply/ltc4100_ac/present";
const char *const kOnlineFile = "/sys/class/power_supply/ltc4100_ac/online";
const char *const kCapacityFile = "/sys/class/power_supply/bq2060a_battery/capacity";
const char *const kStatusFile = "/sys/class/power_supply/bq2060a_battery/status";
const char *const kTimeToFullFile = "/sys/class/power_supply/bq2060a_battery/time_to_full_avg";
const char *const kTimeToEmptyFile = "/sys/class/power_supply/bq2060a_battery/time_to_empty_avg";
const char *const kUeventFile = "/sys/class/power_supply/bq2060a_battery/uevent";
const char *const kChargerModule = "/lib/modules/2.6.37/kernel/drivers/power/ltc4100-charger.ko";

constexpr int kStatusPeriodMs = 2048;
constexpr int kAnimationPeriodMs = 1000;
constexpr int kLineLength = 15;
constexpr int kUeventLines = 15;
// Failed reads of the second reader before the charger driver is reloaded.
constexpr int kFailuresBeforeReload = 3;
// Minutes above which the estimate means "never".
constexpr int kInfiniteMinutes = 1024;

const QColor kDarkGreen(Qt::darkGreen);

// Fails for an empty file as well as for one that does not open; what follows the first character
// is ignored.
bool readFirstChar(const char *devicePath, char &c)
{
    QFile file(DeviceRoot::path(QString::fromLatin1(devicePath)));
    return file.open(QIODevice::ReadOnly) && file.getChar(&c);
}

bool readLine(const char *devicePath, QByteArray &line)
{
    QFile file(DeviceRoot::path(QString::fromLatin1(devicePath)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The limit leaves room for "Not charging" with its line end, 13 characters, which pollOnce
    // compares as a whole.
    line = file.readLine(kLineLength + 1);
    return !line.isEmpty();
}

// A decimal number alone on its line; a driver that answers anything else
// gave no reading.
bool readNumber(const char *devicePath, int &value)
{
    QByteArray line;
    if (!readLine(devicePath, line))
        return false;
    bool ok = false;
    // Text that is no number sets value to 0 and returns false, so callers must go by the result
    // and not by the value.
    value = line.trimmed().toInt(&ok);
    return ok;
}
} // namespace

BatteryWidget::BatteryWidget()
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, which keeps the widget four times as wide as high.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_animationTimer.setInterval(kAnimationPeriodMs);
    connect(&m_animationTimer, &QTimer::timeout, this, &BatteryWidget::animateChargingLevel);
    // Single shot, because powerAlarm chooses the next interval from the level at that moment, or
    // lets the timer rest.
    m_alarmTimer.setSingleShot(true);
    connect(&m_alarmTimer, &QTimer::timeout, this, &BatteryWidget::powerAlarm);
    connect(&m_statusTimer, &QTimer::timeout, this, &BatteryWidget::setStatusC);
    m_statusTimer.start(kStatusPeriodMs);
}

QSize BatteryWidget::sizeHint() const
{
    return QSize(300, 750);
}

QSize BatteryWidget::minimumSizeHint() const
{
    return QSize(60, 32);
}

int BatteryWidget::heightForWidth(int width) const
{
    return int(width * 0.25);
}

void BatteryWidget::setPresent(bool present)
{
    if (!present)
        m_animationTimer.stop();
    // Marked even when the value is unchanged, since a first reading may equal the initial value
    // and guarding needs to know that it was taken.
    m_readings |= PRESENCE;
    const bool changed = present != m_present;
    m_present = present;
    if (changed) {
        update();
        checkLevel();
    }
}

void BatteryWidget::setACPresent(bool mains)
{
    if (!mains)
        m_animationTimer.stop();
    m_readings |= MAINS_STATE;
    const bool changed = mains != m_mains;
    m_mains = mains;
    if (changed) {
        update();
        checkLevel();
    }
}

void BatteryWidget::setLevel(float level)
{
    m_readings |= LEVEL;
    const bool changed = level != m_level;
    m_level = level;
    if (changed) {
        // A running animation repaints by itself every second and hides the real level meanwhile.
        if (!m_animationTimer.isActive())
            update();
        checkLevel();
    }
}

void BatteryWidget::setVoltage(int voltage)
{
    m_readings |= VOLTAGE;
    const bool changed = voltage != m_voltage;
    m_voltage = voltage;
    if (changed)
        update();
}

// Relies on m_mains, so the mains state must be set first. An animation already running is left
// alone; restarting it at each poll would hold it near the half-full picture.
void BatteryWidget::setCharging(bool charging)
{
    if (m_mains && charging) {
        if (!m_animationTimer.isActive()) {
            m_animationLevel = 0.5f;
            m_animationTimer.start();
        }
    } else {
        m_animationTimer.stop();
    }
}

void BatteryWidget::setTimeToEmpty(int minutes)
{
    // On mains this holds the minutes until full instead; toolTipText words it according to
    // m_mains.
    m_time = minutes;
    if (minutes != m_lastTime) {
        m_lastTime = minutes;
        update();
    }
}

void BatteryWidget::causeShutdown(bool cancellable)
{
    if (cancellable)
        ShutdownDialog::draw("System shut down", true);
    else
        ShutdownDialog::draw("Low battery, shutting down now!", false);
}

// For drawing only: the animated level must not reach checkLevel or powerAlarm, which use m_level.
float BatteryWidget::shownLevel() const
{
    return m_mains && m_animationTimer.isActive() ? m_animationLevel : m_level;
}

// The mask must equal exactly these three marks. Before the first readings are in this is false,
// so initial values cannot cause a shutdown.
bool BatteryWidget::guarding() const
{
    return m_present && !m_mains && m_readings == (MAINS_STATE | PRESENCE | LEVEL);
}

QColor BatteryWidget::segmentColour() const
{
    // On mains, or before the readings are in, the segments stay green whatever the level.
    if (!guarding())
        return kDarkGreen;
    // The level is kept in single precision and compared widened, so 4 %
    // lies below 0.04 and 20 % and 40 % lie above their bounds.
    const double level = shownLevel();
    if (level <= 0.2)
        return Qt::red;
    if (level < 0.4)
        return Qt::yellow;
    return kDarkGreen;
}

// Called on changes and after each poll, so it must bear repetition. At 4 % it shuts down, at 15 %
// it arranges an alarm in 10 seconds, at 30 % a look in 60 seconds, which stays silent unless the
// level has fallen below 20 % by then.
void BatteryWidget::checkLevel()
{
    if (!guarding())
        return;
    const double level = m_level;
    if (level <= 0.04)
        causeShutdown(false);
    else if (level <= 0.2) {
        // A running timer is left alone; polls come about every two seconds and would otherwise
        // push the alarm back for ever.
        if (!m_alarmTimer.isActive())
            m_alarmTimer.start(10000);
    } else if (level < 0.4) {
        if (!m_alarmTimer.isActive())
            m_alarmTimer.start(60000);
    }
}

// Steps through empty, the three quarters and full, then starts again. Comparing for equality
// works because quarters are exact in floating point.
void BatteryWidget::animateChargingLevel()
{
    if (m_animationLevel == 0.0f)
        m_animationLevel = 0.25f;
    else if (m_animationLevel == 0.25f)
        m_animationLevel = 0.5f;
    else if (m_animationLevel == 0.5f)
        m_animationLevel = 0.75f;
    else if (m_animationLevel == 0.75f)
        m_animationLevel = 1.0f;
    else
        m_animationLevel = 0.0f;
    update();
}

// The single-precision level widened to double puts 5 %, 10 % and 20 % just above their bounds. So
// whole percentages up to 4 repeat every 10 seconds, 5 to 9 every 30 seconds and 10 to 19 every 60
// seconds; from 20 up the alarm ends, until checkLevel starts the timer again.
void BatteryWidget::powerAlarm()
{
    if (m_mains) {
        m_alarmTimer.stop();
        return;
    }
    const double level = m_level;
    if (level <= 0.05) {
        cpf_trace(0, "TRACE: 10s alarm\n");
        Ctl_MgrIf::Instance()->audioUserNotification(AUDIO_ALARM);
        m_alarmTimer.start(10000);
    } else if (level <= 0.1) {
        cpf_trace(0, "TRACE: 30s alarm\n");
        Ctl_MgrIf::Instance()->audioUserNotification(AUDIO_ALARM);
        m_alarmTimer.start(30000);
        SideBar *bar = SideBar::Instance(nullptr);
        // This step comes round every 30 seconds, so the mode is asked each time and only a
        // running recording is stopped.
        if (bar->playMode() == SideBar::RECORDING) {
            MessageDialog::createNotify(QStringLiteral("Stopping Recording due to low battery level."),
                QStringLiteral("Stopping Recording"), 2000);
            bar->stopRecording();
        }
    } else if (level <= 0.2) {
        cpf_trace(0, "TRACE: 60s alarm\n");
        Ctl_MgrIf::Instance()->audioUserNotification(AUDIO_ALARM);
        m_alarmTimer.start(60000);
    } else {
        m_alarmTimer.stop();
    }
}

void BatteryWidget::setStatusC()
{
    pollOnce();
    // Every poll, not only a changed reading: a countdown closed with its
    // Back key comes back while the battery stays empty.
    checkLevel();
}

// Reads in a fixed order and gives up at the first failure. A missing battery is a valid answer
// and returns true.
bool BatteryWidget::pollOnce()
{
    char c = 0;
    if (!readFirstChar(kPresentFile, c)) {
        setPresent(false);
        cpf_trace(0, "TRACE: BatteryWidget:: LTC4100 present read failure.\n");
        return false;
    }
    setPresent(c == '1');
    if (!readFirstChar(kOnlineFile, c)) {
        // A failed mains reading counts as running on battery, so the guard stays on with the last
        // known level.
        setACPresent(false);
        cpf_trace(0, "TRACE: BatteryWidget:: LTC4100 online read failure.\n");
        return false;
    }
    // Must come before the charging state and the time, as both depend on m_mains.
    setACPresent(c == '1');
    if (!m_present)
        return true;

    int capacity = 0;
    if (!readNumber(kCapacityFile, capacity) || capacity < 0) {
        // A battery that cannot be read is shown as absent, which also turns the guard off until a
        // later poll reads it again.
        setPresent(false);
        cpf_trace(0, "TRACE: BatteryWidget:: BQ2060A capacity read failure.\n");
        return false;
    }
    // A gauge reporting more than 100 is cut to full: 87 gives 0.87 and 104 gives 1.0.
    setLevel(float(qMin(capacity, 100) / 100.0));

    QByteArray status;
    if (!readLine(kStatusFile, status)) {
        setPresent(false);
        cpf_trace(0, "TRACE: BatteryWidget:: BQ2060A status read failure.\n");
        return false;
    }
    // Any other text counts as charging, "Discharging" included; setCharging ignores it while the
    // mains are off.
    setCharging(status != "Not charging\n");

    int minutes = 0;
    if (!readNumber(m_mains ? kTimeToFullFile : kTimeToEmptyFile, minutes)) {
        setPresent(false);
        cpf_trace(0, "TRACE: BatteryWidget:: BQ2060A tte read failure.\n");
        return false;
    }
    setTimeToEmpty(minutes);
    return true;
}

void BatteryWidget::setStatus()
{
    // A reader of the gas gauge's uevent. Its line positions are those of the
    // gauge's driver; a shorter file is a failed read.
    bool failed = false;
    int present = 0;
    int online = 0;
    if (!readNumber(kPresentFile, present)) {
        cpf_trace(0, "TRACE: BatteryWidget:: LTC4100 present read failure.\n");
        failed = true;
    }
    if (!readNumber(kOnlineFile, online)) {
        cpf_trace(0, "TRACE: BatteryWidget:: LTC4100 online read failure.\n");
        failed = true;
    }
    QStringList values;
    QFile uevent(DeviceRoot::path(QString::fromLatin1(kUeventFile)));
    if (uevent.open(QIODevice::ReadOnly)) {
        while (values.size() < kUeventLines && !uevent.atEnd()) {
            const QString line = QString::fromLatin1(uevent.readLine()).trimmed();
            // Keeps what follows the equals sign, so "NAME=87" gives "87". A line without one is
            // kept whole, because indexOf returns -1 and mid starts at 0.
            values << line.mid(line.indexOf(QLatin1Char('=')) + 1);
        }
    }
    if (values.size() < kUeventLines) {
        cpf_trace(0, "TRACE: BatteryWidget:: BQ2050 uevent read failure.\n");
        failed = true;
    }
    if (failed) {
        // The limit has to be exceeded, so the fourth counted failure reloads the driver and the
        // count starts again.
        if (++m_failures > kFailuresBeforeReload) {
            cpf_trace(0, "TRACE: BatteryWidget:: Reloading LTC4100 driver.\n");
            // The module has to be removed first, as insmod refuses one that is already loaded.
            CommandRunner::run(QStringLiteral("/sbin/rmmod"), {QLatin1String(kChargerModule)});
            CommandRunner::run(QStringLiteral("/sbin/insmod"), {QLatin1String(kChargerModule)});
            m_failures = 0;
        }
        // Leaves the values of the last good reading in place.
        return;
    }
    setPresent(present == 1);
    setACPresent(online == 1);
    // Lines counted from 1: 2 status, 3 voltage, 11 capacity, 14 time to
    // empty, 15 time to full.
    setLevel(float(values.at(10).toInt() / 100.0));
    setVoltage(values.at(2).toInt());
    setTimeToEmpty(values.at(online == 1 ? 14 : 13).toInt());
    setCharging(!values.at(1).contains(QLatin1String("Not")));
}

// With a level of 0.87 and 95 minutes on battery this gives "87% | Remaining: 95m". A time of 1024
// is still shown in minutes; only more than that reads "Infinite".
QString BatteryWidget::toolTipText() const
{
    QString time;
    if (!m_present)
        time = QStringLiteral("N/A");
    else if (m_time > kInfiniteMinutes)
        time = QStringLiteral("Infinite");
    else
        time = (m_mains ? QStringLiteral("Until Full: %1m") : QStringLiteral("Remaining: %1m")).arg(m_time);
    const float percent = m_level * 100.0f;
    return QStringLiteral("%1%2 | %3").arg(percent).arg(QLatin1Char('%')).arg(time);
}

bool BatteryWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The text is made when the tip is asked for, so it shows the latest readings without
        // being kept up to date.
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), toolTipText(), this);
        return true;
    }
    return QWidget::event(event);
}

void BatteryWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Leaves the right-hand 38 pixels, less the 6 of the left margin, for the battery's terminal
    // and the mains plug.
    const int body = w - 38;
    if (m_present) {
        const double level = shownLevel();
        painter.setPen(Qt::white);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(6, 4, body, h - 8);
        painter.fillRect(6 + body, 7, 3, h - 14, Qt::white);
        const QColor colour = segmentColour();
        const int q = body / 4;
        // The last edge comes from the body width rather than from 4 * q, so the last segment
        // takes up the rounding of the division.
        const int edges[5] = {7, 7 + q, 7 + 2 * q, 7 + 3 * q, 5 + body};
        for (int i = 0; i < 4; ++i) {
            if (level <= 0.25 * i)
                continue;
            const int span = edges[i + 1] - edges[i];
            // Full segments leave one pixel as a gap, and a partly filled one is cut in
            // proportion. With a width of 100 the body is 62 and each span 15; at 60 % the first
            // two segments are 14 wide, the third 5, and the fourth is skipped.
            const int segment = level >= 0.25 * (i + 1) ? span - 1 : int((level - 0.25 * i) * 4 * span) - 1;
            painter.fillRect(edges[i] + 1, 6, segment, h - 11, colour);
        }
    }
    // Drawn without a battery too, since the unit may run on mains alone.
    if (m_mains)
        acIcon(painter);
}

// Placed from the right edge, within the strip that paintEvent keeps clear of the battery body.
void BatteryWidget::acIcon(QPainter &painter)
{
    const int w = width();
    painter.setPen(Qt::yellow);
    painter.drawLine(w - 12, 2, w - 12, 5);
    painter.drawLine(w - 7, 2, w - 7, 5);
    painter.setPen(Qt::darkGray);
    painter.drawLine(w - 14, 6, w - 5, 6);
    painter.fillRect(w - 13, 7, 8, 4, Qt::gray);
    painter.setPen(Qt::gray);
    painter.drawLine(w - 12, 11, w - 7, 11);
    painter.fillRect(w - 10, 12, 2, 4, Qt::darkGray);
}
