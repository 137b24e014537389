#include "GenericDopplerMenu.h"

#include "DoppFreqPopupText.h"
#include "Settings.h"

GenericDopplerMenu::GenericDopplerMenu(DopplerType type, int pages) : MultiPageSoftKeyBar(pages, true), m_type(type)
{
}

DoppFreqPopupConvCreator *GenericDopplerMenu::createFreqPopupConv(
    Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale)
{
    return new DoppFreqPopupConvCreator(optionsId, unit, precision, scale);
}

DoppFreqPopupConvCreator::DoppFreqPopupConvCreator(
    Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale)
    : m_optionsId(optionsId), m_unit(unit), m_precision(precision), m_scale(scale)
{
}

CfgConverter *DoppFreqPopupConvCreator::create()
{
    return new FreqPopupConverter(m_optionsId, m_unit, m_precision, m_scale);
}

DoppFreqPopupConvCreator::FreqPopupConverter::FreqPopupConverter(
    Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale)
    : m_optionsId(optionsId), m_unit(unit), m_precision(precision), m_scale(scale)
{
}

QString DoppFreqPopupConvCreator::FreqPopupConverter::convert(int index)
{
    return DoppFreqPopupText::convert(Settings::value(m_optionsId).toString(), index, m_unit, m_precision, m_scale);
}
