#pragma once

#include "Cfg_Settings.h"

#include <QObject>
#include <QVariant>

// The settings facade's cache entry of one setting: its last known value and
// live limits, and the signals that tell watchers about changes.
class RegistrationProxy : public QObject
{
    Q_OBJECT

public:
    RegistrationProxy() = default;

    QVariant value() const;
    Cfg_Settings::SettingLimits limits() const;

public Q_SLOTS:
    // Stores the value and fires each change signal whose type the value
    // converts to (a wire value, a byte array, fires all four).
    void newValue(const QVariant &value);
    void newLimits(const Cfg_Settings::SettingLimits &limits);

Q_SIGNALS:
    void intValueChanged(int value);
    void doubleValueChanged(double value);
    void stringValueChanged(QString value);
    void boolValueChanged(bool value);
    void limitsChanged(Cfg_Settings::SettingLimits limits);

private:
    friend class Settings;
    QVariant m_value;
    Cfg_Settings::SettingLimits m_limits;
};
