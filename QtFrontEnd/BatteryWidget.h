#pragma once

#include <QTimer>
#include <QWidget>

class QPainter;

// The battery gauge of the side bar and the front end's low-battery guard.
// Every 2048 ms it reads the charger and the gas gauge from sysfs (the
// hardware monitor's status records call the same setters). On battery power
// it sounds the alarm every 60 s from 10 % to 19 %, every 30 s from 5 % to 9 %
// (stopping a recording) and every 10 s at 4 % or less, where the power-off
// countdown starts. The guard follows the readings, not the painting, so it
// works while the side bar is hidden; it stands aside once the hardware
// monitor has sent a battery voltage, which means that monitor guards the
// battery.
class BatteryWidget : public QWidget
{
    Q_OBJECT

public:
    // Readings received since start (bits are only ever set).
    enum Reading { MAINS_STATE = 1, PRESENCE = 2, LEVEL = 4, VOLTAGE = 8 };

    BatteryWidget();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    void setPresent(bool present);
    void setACPresent(bool mains);
    void setLevel(float level);
    void setVoltage(int voltage);
    void setCharging(bool charging);
    void setTimeToEmpty(int minutes);

    void causeShutdown(bool cancellable);

    bool isPresent() const { return m_present; }
    bool onMains() const { return m_mains; }
    float level() const { return m_level; }
    // What the segments show: the level, or the charging animation's step.
    float shownLevel() const;
    int readings() const { return m_readings; }
    int timeToEmpty() const { return m_time; }
    bool isCharging() const { return m_animationTimer.isActive(); }
    // The alarm timer's period while it runs, else 0.
    int alarmInterval() const { return m_alarmTimer.isActive() ? m_alarmTimer.interval() : 0; }
    // The segments' colour for the current readings.
    QColor segmentColour() const;

public Q_SLOTS:
    void animateChargingLevel();
    void powerAlarm();
    void setStatus();
    void setStatusC();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Whether the gauge's own poll guards the battery: on battery power, with
    // the mains state, presence and level read and no voltage record.
    bool guarding() const;
    // Starts the alarm timer or the power-off countdown for the level.
    void checkLevel();
    bool pollOnce();
    QString toolTipText() const;
    void acIcon(QPainter &painter);

    bool m_present = false;
    float m_level = 0;
    int m_voltage = 0;
    float m_animationLevel = 0;
    bool m_mains = false;
    int m_readings = 0;
    int m_time = 0;
    int m_lastTime = 0;
    int m_failures = 0;
    QTimer m_animationTimer;
    QTimer m_alarmTimer;
    QTimer m_statusTimer;
};
