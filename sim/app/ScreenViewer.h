#pragma once

#include "HardwareMonitorSim.h"

#include <QRasterWindow>
#include <QTimer>

namespace sim {
class VideoPipelineSim;
}

// The unit's display for a person at a desk: what the video pipeline
// composes, the synthetic scan with the front end's overlay from the shared
// buffers blended over it by its alpha, refreshed every 40 ms. Keys pressed
// in the window go to the front end as the hardware monitor's key codes and
// status records (DeskKeypad).
class ScreenViewer : public QRasterWindow
{
public:
    ScreenViewer(const sim::VideoPipelineSim &pipeline, const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const sim::VideoPipelineSim &m_pipeline;
    QTimer m_refresh;
    sim::HardwareMonitorSim m_monitor;
};
