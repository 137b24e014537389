#pragma once

#include <QWidget>

class BatteryWidget;
class Workflows;

// The column right of the image: probe, scan values, play state, user,
// status buttons, battery gauge and alarm icons. For now an empty black
// column holding the battery gauge.
class SideBar : public QWidget
{
    Q_OBJECT

public:
    enum PlayMode { LIVE = 0, FROZEN = 1, RECORDING = 2, REVIEW = 3, FROZEN_HOLD = 4 };
    Q_ENUM(PlayMode)

    // The single side bar; the first call creates it with that parent.
    static SideBar *Instance(QWidget *parent);

    SideBar::PlayMode playMode() const { return m_playMode; }
    BatteryWidget *getBattery() const { return m_battery; }
    void addWorkflows(Workflows *workflows);
    void setTempAlarm(bool on);
    void setFanAlarm(bool on);
    void setLtcAlarm(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit SideBar(QWidget *parent);

    BatteryWidget *m_battery;
    PlayMode m_playMode = LIVE;
};
