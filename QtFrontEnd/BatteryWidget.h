#pragma once

#include <QWidget>

// The battery gauge of the side bar. The hardware monitor's status records
// feed its setters; drawing and the low-battery guard come with the gauge
// itself.
class BatteryWidget : public QWidget
{
    Q_OBJECT

public:
    BatteryWidget();

    void setPresent(bool present);
    void setACPresent(bool mains);
    void setLevel(float level);
    void setVoltage(int voltage);
    void setCharging(bool charging);

private:
    bool m_present = false;
    bool m_mains = false;
    float m_level = 0;
    int m_voltage = 0;
};
