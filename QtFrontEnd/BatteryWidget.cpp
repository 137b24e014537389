#include "BatteryWidget.h"

BatteryWidget::BatteryWidget()
    : QWidget(nullptr)
{
}

void BatteryWidget::setPresent(bool present) { m_present = present; }

void BatteryWidget::setACPresent(bool mains) { m_mains = mains; }

void BatteryWidget::setLevel(float level) { m_level = level; }

void BatteryWidget::setVoltage(int voltage) { m_voltage = voltage; }

void BatteryWidget::setCharging(bool) {}
