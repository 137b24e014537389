#include "IndexLookupSliderField.h"

#include "ClickableSlider.h"
#include "Settings.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {
constexpr int kStoreDelayMs = 750;
} // namespace

IndexLookupSliderField::IndexLookupSliderField(
    Cfg_Settings::SettingId indexId, Cfg_Settings::SettingId optionsId, const QString &label, QString unit)
    : DynamicRangeSliderField(indexId, label, std::move(unit)), m_optionsId(optionsId), m_storeTimer(new QTimer(this))
{
    m_storeTimer->setSingleShot(true);
    m_storeTimer->setInterval(kStoreDelayMs);
    connect(m_storeTimer, &QTimer::timeout, this, &IndexLookupSliderField::reallySetNewValue);
    m_slider->installEventFilter(this);
    Settings::monitor(optionsId, this, SLOT(OptionsChanged(QString)), true);
    monitoredNewValue(Settings::value(indexId).toInt());
}

bool IndexLookupSliderField::storePending() const
{
    return m_storeTimer->isActive();
}

void IndexLookupSliderField::storeWaitingChange()
{
    if (!m_storeTimer->isActive())
        return;
    m_storeTimer->stop();
    StoreValue();
}

bool IndexLookupSliderField::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog is closing before the delay ran out: the user's last choice
    // still counts. The slider is hidden while its widgets and every other
    // field of the dialog still live, which is no longer so once the fields
    // are deleted.
    if (watched == m_slider && event->type() == QEvent::Hide)
        storeWaitingChange();
    return DynamicRangeSliderField::eventFilter(watched, event);
}

void IndexLookupSliderField::monitoredNewValue(int index)
{
    const QStringList options = Settings::value(m_optionsId).toString().split(QLatin1Char(','));
    if (index < 0 || index >= options.size())
        return;
    showValue(options.at(index));
    if (index != m_slider->sliderPosition())
        m_slider->setSliderPosition(index);
}

void IndexLookupSliderField::newValue(int index)
{
    monitoredNewValue(index);
    Q_EMIT valueChanged(index);
    m_storeTimer->start();
}

void IndexLookupSliderField::reallySetNewValue()
{
    StoreValue();
}

void IndexLookupSliderField::OptionsChanged(QString)
{
    setOptionTexts(Settings::value(m_optionsId).toString().split(QLatin1Char(',')));
    monitoredNewValue(Settings::value(settingId()).toInt());
}
