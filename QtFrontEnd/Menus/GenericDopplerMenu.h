#pragma once

#include "CfgSettingsKey.h"
#include "MultiPageSoftKeyBar.h"

class DoppFreqPopupConvCreator;

// Common base of the colour-flow, power and pulsed-wave Doppler menus. The
// scan dialogs opened from them ask the menu on the handler stack which
// Doppler mode is on.
class GenericDopplerMenu : public MultiPageSoftKeyBar
{
public:
    enum DopplerType { COLOR_FLOW = 0, POWER = 1, PULSE_WAVE = 2 };

    GenericDopplerMenu(DopplerType type, int pages);

    DopplerType dopplerType() const { return m_type; }

    // A factory of frequency pop-ups over the option list optionsId; the
    // caller owns it and deletes it once its keys are built.
    static DoppFreqPopupConvCreator *createFreqPopupConv(
        Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale);

private:
    DopplerType m_type;
};

// Makes the pop-up converters of the PRF and frequency keys: an entry of a
// comma-separated list of frequencies, scaled and printed with its unit.
class DoppFreqPopupConvCreator : public PopupDisplayConvCreator
{
public:
    class FreqPopupConverter : public CfgConverter
    {
    public:
        FreqPopupConverter(Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale);
        // The list is read at every conversion, so a list the control
        // manager pushes shows at the next pop-up.
        QString convert(int index) override;

    private:
        Cfg_Settings::SettingId m_optionsId;
        QString m_unit;
        int m_precision;
        float m_scale;
    };

    DoppFreqPopupConvCreator(Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale);

    CfgConverter *create() override;

private:
    Cfg_Settings::SettingId m_optionsId;
    QString m_unit;
    int m_precision;
    float m_scale;
};
