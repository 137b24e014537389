/*
 * Lets soft keys change one setting and show its value in a pop-up. A click changes the value
 * through Settings and then installs a CfgListener, which passes later values to
 * updatePopupDisplay(); a converter, if set, turns the number into text. Hiding the pop-up deletes
 * the listener, so a key follows the value only between a click and that moment. The watch on the
 * setting's limits starts in the constructor instead, and enables or disables the key.
 */
#include "CfgSettingsKey.h"

#include "Settings.h"
#include "SoftKeyBar.h"

CfgConverter::~CfgConverter() = default;

PopupDisplayConvCreator::~PopupDisplayConvCreator() = default;

CfgOptionConv::CfgOptionConv(const QString &unit) : CfgOptionConv(Cfg_Settings::INVALID, unit)
{
}

CfgOptionConv::CfgOptionConv(Cfg_Settings::SettingId options, const QString &unit) : m_options(options), m_unit(unit)
{
}

// With options "Low,Mid,High" and unit "x", value 1 gives "Mid x"; without options it gives "1 x".
// The option list is read anew on each call, so a changed list takes effect at once.
QString CfgOptionConv::convert(int value)
{
    QString text = QString::number(value);
    if (m_options != Cfg_Settings::INVALID) {
        const QStringList entries = Settings::value(m_options).toString().split(QLatin1Char(','));
        // Guards the at() below, which must not get an index outside the list; the message is
        // returned without the unit.
        if (value < 0 || value >= entries.size())
            return QStringLiteral("%1 out of range 0..%2").arg(value).arg(entries.size());
        text = entries.at(value);
    }
    if (!m_unit.isEmpty())
        text = QStringLiteral("%1 %2").arg(text, m_unit);
    return text;
}

CfgListener::CfgListener(CfgSettingsKey &key) : m_key(key)
{
    Settings::monitor(key.getCfgSettingId(), this, SLOT(valueChanged(int)), true);
}

void CfgListener::valueChanged(int value)
{
    m_key.updatePopupDisplay(value);
}

CfgSettingsKey::CfgSettingsKey(
    const QString &name, Cfg_Settings::SettingId setting, CfgSettingsKey::Adjustment adjustment)
    : SoftKey(name, SoftKey::PLAIN_KEY), m_setting(setting), m_adjustment(adjustment)
{
    Settings::monitorLimits(setting, this, SLOT(limitsChanged(Cfg_Settings::SettingLimits)));
}

CfgSettingsKey::~CfgSettingsKey()
{
    // The key owns both objects. The listener holds a reference to the key, so it must not outlive
    // it.
    delete m_listener;
    delete m_converter;
}

void CfgSettingsKey::updatePopupDisplay(int value)
{
    showPopupDisplay(m_converter ? m_converter->convert(value) : QString::number(value));
}

Cfg_Settings::SettingId CfgSettingsKey::getCfgSettingId() const
{
    return m_setting;
}

void CfgSettingsKey::hidePopupDisplay()
{
    // Never reached from this key's own listener: a key only hides the pop-up
    // of another key, or is hidden by the pop-up's timer.
    delete m_listener;
    // Null lets the next click install a new listener and keeps the destructor from deleting the
    // old one twice.
    m_listener = nullptr;
}

bool CfgSettingsKey::isEnabled() const
{
    return SoftKey::isEnabled();
}

// Takes ownership of the converter. Null removes the current one and also turns the pop-up off.
void CfgSettingsKey::setPopupConverter(CfgConverter *converter)
{
    // Setting the same converter again must not delete the object that is about to be kept.
    if (converter != m_converter)
        delete m_converter;
    m_converter = converter;
    setPopupDisplayEnabled(converter != nullptr);
}

void CfgSettingsKey::setPopupDisplayUnit(const QString &unit)
{
    setPopupConverter(new CfgOptionConv(unit));
}

void CfgSettingsKey::setPopupDisplayOptions(Cfg_Settings::SettingId options, const QString &unit)
{
    setPopupConverter(new CfgOptionConv(options, unit));
}

void CfgSettingsKey::installCfgListener()
{
    // Repeated clicks share one listener; a second would update the pop-up twice per change and
    // leak the first.
    if (isPopupDisplayEnabled() && !m_listener)
        m_listener = new CfgListener(*this);
}

void CfgSettingsKey::clicked()
{
    // The step is read at each click, so new limits count at once: with a step of 5, UP adjusts by
    // 5 and DOWN by -5.
    const int step = Settings::limits(m_setting).step();
    switch (m_adjustment) {
    case UP: Settings::adjustValue(m_setting, step); break;
    case DOWN: Settings::adjustValue(m_setting, -step); break;
    case CIRCULAR_FORWARD: Settings::circleValue(m_setting, 0); break;
    case CIRCULAR_BACKWARD: Settings::circleValue(m_setting, -1); break;
    }
    installCfgListener();
}

void CfgSettingsKey::limitsChanged(Cfg_Settings::SettingLimits limits)
{
    // Limits can change without touching the enabled state; the bar is refreshed only when that
    // state flips.
    if (limits.enabled() == isEnabled())
        return;
    setEnabled(limits.enabled(), false);
    if (SoftKeyBar *bar = getSoftKeyBar())
        bar->refresh();
}

CfgSettingsKeyUp::CfgSettingsKeyUp(const QString &name, Cfg_Settings::SettingId setting, bool popup)
    : CfgSettingsKey(SoftKey::UKeyName(name), setting, UP)
{
    // No converter is set here, so an enabled pop-up shows the bare number.
    setPopupDisplayEnabled(popup);
}

CfgSettingsKeyUp::CfgSettingsKeyUp(
    const QString &name, Cfg_Settings::SettingId setting, Cfg_Settings::SettingId options, const QString &unit)
    : CfgSettingsKey(SoftKey::UKeyName(name), setting, UP)
{
    // This also enables the pop-up, since it sets a converter.
    setPopupDisplayOptions(options, unit);
}

CfgSettingsKeyDown::CfgSettingsKeyDown(const QString &name, Cfg_Settings::SettingId setting, bool popup)
    : CfgSettingsKey(SoftKey::DKeyName(name), setting, DOWN)
{
    setPopupDisplayEnabled(popup);
}

CfgSettingsKeyDown::CfgSettingsKeyDown(
    const QString &name, Cfg_Settings::SettingId setting, Cfg_Settings::SettingId options, const QString &unit)
    : CfgSettingsKey(SoftKey::DKeyName(name), setting, DOWN)
{
    setPopupDisplayOptions(options, unit);
}

CfgSettingsKeyOnOff::CfgSettingsKeyOnOff(
    const QString &name, Cfg_Settings::SettingId setting, CfgSettingsKey::Adjustment adjustment)
    : CfgSettingsKey(name, setting, adjustment)
{
}

void CfgSettingsKeyOnOff::updatePopupDisplay(int)
{
    // Shows the setting's own text in lower case, such as "on", and ignores the number passed in.
    showPopupDisplay(Settings::value(getCfgSettingId()).toString().toLower());
}

void CfgSettingsKeyOnOff::clicked()
{
    // Any text other than "off", in whatever case, counts as on, so the click then writes "Off".
    const bool off = Settings::value(getCfgSettingId()).toString().toLower() == u"off";
    Settings::setValue(
        getCfgSettingId(), off ? QStringLiteral("On") : QStringLiteral("Off"), Ctl_MsgPayload::APPLY_NORMAL);
    installCfgListener();
}
