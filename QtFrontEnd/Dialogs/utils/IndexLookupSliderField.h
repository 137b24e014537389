#pragma once

#include "DynamicRangeSliderField.h"

class QTimer;

// A slider over the index of an option list (a setting ending in _INDEX and
// its _OPTIONS): the value label shows the option's text with the unit, and
// the index is written once, 750 ms after the last move, so that running
// through several options sends the control manager one value. A move still
// waiting when the dialog closes (the slider is hidden) is written then.
class IndexLookupSliderField : public DynamicRangeSliderField
{
    Q_OBJECT

public:
    IndexLookupSliderField(
        Cfg_Settings::SettingId indexId, Cfg_Settings::SettingId optionsId, const QString &label, QString unit);
    bool storePending() const;
    void storeWaitingChange() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void OptionsChanged(QString options);
    void reallySetNewValue();
    void newValue(int index) override;
    void monitoredNewValue(int index) override;

private:
    Cfg_Settings::SettingId m_optionsId;
    QTimer *m_storeTimer;
};
