#pragma once

#include "HardwareMonitorSim.h"

#include <QRasterWindow>
#include <QTimer>

#include <functional>

namespace sim {
class BluetoothDaemonSim;
class VideoPipelineSim;
}

// The unit's display for a person at a desk: what the video pipeline
// composes, the synthetic scan with the front end's overlay from the shared
// buffers blended over it by its alpha, refreshed every 40 ms. Keys pressed
// in the window go to the front end as the hardware monitor's key codes and
// status records (DeskKeypad); the desk's RFID key hands a tag to the front
// end through the Bluetooth daemon, as a paired reader does; its stick key
// runs stickKey (the desk's stand-in stick in or out).
class ScreenViewer : public QRasterWindow
{
public:
    ScreenViewer(const sim::VideoPipelineSim &pipeline, sim::BluetoothDaemonSim &bluetooth, const QSize &size,
        std::function<void()> stickKey);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const sim::VideoPipelineSim &m_pipeline;
    sim::BluetoothDaemonSim &m_bluetooth;
    std::function<void()> m_stickKey;
    QTimer m_refresh;
    sim::HardwareMonitorSim m_monitor;
};
