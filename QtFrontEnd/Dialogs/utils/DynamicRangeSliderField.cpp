/*
 * Keeps a slider's range and its single and page steps on the limits that Settings reports, so
 * arrow and page keys move it by the same amount.
 */
#include "DynamicRangeSliderField.h"

#include "ClickableSlider.h"
#include "Settings.h"

DynamicRangeSliderField::DynamicRangeSliderField(Cfg_Settings::SettingId id, const QString &label, QString unit)
    : SliderField(id, label, std::move(unit))
{
    Settings::monitorLimits(id, this, SLOT(LimitsChanged(Cfg_Settings::SettingLimits)));
}

void DynamicRangeSliderField::LimitsChanged(Cfg_Settings::SettingLimits limits)
{
    m_slider->setRange(limits.minimum(), limits.maximum());
    m_slider->setSingleStep(limits.step());
    m_slider->setPageStep(limits.step());
}
