/*
 * Turns Doppler settings into the bar's colours and end labels. Both labels depend on the shared
 * baseline as well as on their own flow limit, so the last limits are kept and both labels are
 * worked out again when the baseline moves.
 */
#include "ColorScaleWidget.h"

#include "ColorScaleText.h"
#include "Settings.h"

ColorScaleWidget::ColorScaleWidget()
{
    m_disabled = true;
    m_labelsEnabled = true;
    m_topLabel = QStringLiteral("cm/s");
    m_bottomLabel = QStringLiteral("cm/s");
    using S = Cfg_Settings;
    Settings::monitor(S::FLOW_MIN, this, SLOT(setDopplerFlowMin(int)), true);
    Settings::monitor(S::FLOW_MAX, this, SLOT(setDopplerFlowMax(int)), true);
    Settings::monitor(S::PWD_SYMM, this, SLOT(setPWDBaseline(int)), true);
    Settings::monitor(S::CFM_SYMM, this, SLOT(setCFMBaseline(int)), true);
    Settings::monitor(S::DOPPLER_COLOR_LIST, this, SLOT(setDopplerColors(QString)), true);
}

void ColorScaleWidget::enable()
{
    m_disabled = false;
    repaint();
}

void ColorScaleWidget::disable()
{
    m_disabled = true;
    repaint();
}

void ColorScaleWidget::setPWDBaseline(int symmetry)
{
    setBaseline(symmetry);
}

void ColorScaleWidget::setCFMBaseline(int symmetry)
{
    setBaseline(symmetry);
}

void ColorScaleWidget::setBaseline(int symmetry)
{
    // Stored first, because both flow setters read it. With symmetry 25 and limits of 400 and
    // -400, the top becomes 0.75 * 400 / 10 = 30 cm/s and the bottom 1.25 * -400 / 10 = -50 cm/s.
    m_baseline = ColorScaleText::baseline(symmetry);
    setDopplerFlowMax(ColorScaleText::flowAsInt(m_flowMax));
    setDopplerFlowMin(ColorScaleText::flowAsInt(m_flowMin));
}

void ColorScaleWidget::setDopplerFlowMin(int flow)
{
    m_flowMin = float(flow);
    setBottomLabel(ColorScaleText::bottomLabel(m_baseline, flow));
}

void ColorScaleWidget::setDopplerFlowMax(int flow)
{
    m_flowMax = float(flow);
    setTopLabel(ColorScaleText::topLabel(m_baseline, flow));
}

void ColorScaleWidget::setDopplerColors(QString list)
{
    // A new list replaces the old one whole.
    m_colours.clear();
    for (const quint32 rgb : ColorScaleText::colours(list))
        m_colours << QColor::fromRgb(rgb);
    repaint();
}
