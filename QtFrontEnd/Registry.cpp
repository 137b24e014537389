#include "Registry.h"

#include "SettingsLock_p.h"

QVariant RegistrationProxy::value() const
{
    const SettingsLocker lock;
    return m_value;
}

Cfg_Settings::SettingLimits RegistrationProxy::limits() const
{
    const SettingsLocker lock;
    return m_limits;
}

void RegistrationProxy::newValue(const QVariant &value)
{
    {
        const SettingsLocker lock;
        m_value = value;
    }
    if (value.canConvert<int>())
        Q_EMIT intValueChanged(value.toInt());
    if (value.canConvert<double>())
        Q_EMIT doubleValueChanged(value.toDouble());
    if (value.canConvert<QString>())
        Q_EMIT stringValueChanged(value.toString());
    if (value.canConvert<bool>())
        Q_EMIT boolValueChanged(value.toBool());
}

void RegistrationProxy::newLimits(const Cfg_Settings::SettingLimits &limits)
{
    {
        const SettingsLocker lock;
        m_limits = limits;
    }
    Q_EMIT limitsChanged(limits);
}
