#pragma once

#include "GrayScaleWidget.h"

// The colour map of colour and power Doppler beside the grey scale, with the
// velocity at each end. Its colours and labels follow the Doppler settings
// from the moment it is made; the side bar switches it on and off (and its
// labels) with the scan mode.
class ColorScaleWidget : public GrayScaleWidget
{
    Q_OBJECT

public:
    ColorScaleWidget();

    void enable();
    void disable();
    void enableLabels(bool enabled) { m_labelsEnabled = enabled; }
    bool isScaleEnabled() const { return !m_disabled; }
    bool labelsEnabled() const { return m_labelsEnabled; }
    const QList<QColor> &colours() const { return m_colours; }
    QString topLabel() const { return m_topLabel; }
    QString bottomLabel() const { return m_bottomLabel; }

public Q_SLOTS:
    // PWD_SYMM and CFM_SYMM share one baseline: the last delivered sets the
    // labels.
    void setPWDBaseline(int symmetry);
    void setCFMBaseline(int symmetry);
    // FLOW_MIN and FLOW_MAX, in tenths of a cm/s.
    void setDopplerFlowMin(int flow);
    void setDopplerFlowMax(int flow);
    // DOPPLER_COLOR_LIST.
    void setDopplerColors(QString list);

private:
    void setBaseline(int symmetry);

    float m_baseline = 0.0f;
    float m_flowMax = 0.0f;
    float m_flowMin = 0.0f;
};
