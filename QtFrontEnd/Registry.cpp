#include "Registry.h"

#include "SettingsLock_p.h"

namespace {
// The number a watcher of numbers is told. The two-state settings travel as
// "true" and "false", which QVariant would read as the number 0 both: a
// pushed "true" must reach an int watcher as 1.
QVariant asNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray || value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
    }
    return value;
}
} // namespace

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
    const QVariant number = asNumber(value);
    if (number.canConvert<int>())
        Q_EMIT intValueChanged(number.toInt());
    if (number.canConvert<double>())
        Q_EMIT doubleValueChanged(number.toDouble());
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
