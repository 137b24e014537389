#include "ColorScaleWidget.h"

ColorScaleWidget::ColorScaleWidget()
{
    m_disabled = true;
    m_labelsEnabled = true;
    m_topLabel = QStringLiteral("cm/s");
    m_bottomLabel = QStringLiteral("cm/s");
    m_colours = {QColor(255, 255, 0), QColor(255, 0, 0), Qt::black, QColor(0, 0, 255), QColor(0, 255, 255)};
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
