#pragma once

#include "SliderField.h"

// A slider field whose step follows the setting's live limits as well as
// its range.
class DynamicRangeSliderField : public SliderField
{
    Q_OBJECT

public:
    DynamicRangeSliderField(Cfg_Settings::SettingId id, const QString &label, QString unit);

public Q_SLOTS:
    void LimitsChanged(Cfg_Settings::SettingLimits limits);
};
