#pragma once

#include "BluetoothDaemonSim.h"
#include "ControlManagerSim.h"
#include "FpgaSim.h"
#include "PowerButtonDriverSim.h"
#include "UsbStickSim.h"
#include "VideoPipelineSim.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QLocalServer;
class QSocketNotifier;
class ScreenViewer;

// What veltrin-devsim was asked for on its command line.
struct DevSimOptions {
    // The device root (empty: device paths as they are).
    QString root;
    // The screen window; served over VNC on 127.0.0.1 at this port unless 0.
    bool show = false;
    quint16 vncPort = 0;
    // Play the system manager against the front end's mailbox on this port.
    std::optional<uint16_t> frontEndPort;
    // Where SIGUSR2 writes the display (empty: nowhere).
    QString pictureFile;
    // Settings of the control manager seeded by id, in order.
    QList<QPair<int, QByteArray>> settings;
};

// The stand-ins a front end on a development machine talks to, started and
// wired together: the control manager (its saves show the display the video
// pipeline composes, its drawn circles show in the scan), the Bluetooth
// daemon, the FPGA, the video pipeline, the power-button driver, the system
// manager, the USB sticks and the screen window. SIGINT and SIGTERM end the
// event loop, SIGUSR2 writes the display.
//
// Under a device root the mount tables list the unit's own mounts from the
// start, and stand-in sticks (sim::UsbStickSim::plugLabelled) are plugged
// and pulled while the front end runs: from the window's stick key, or by a
// second veltrin-devsim on the same root (--plug / --pull LABEL), which
// hands the request over the local socket controlSocket().
class DevSim
{
public:
    // The socket under the device root where a running simulator takes
    // "plug LABEL" and "pull LABEL", one line each, and answers one line
    // starting "OK: " or "ERROR: ".
    static QString controlSocket();
    // Hands request to the simulator running on the device root (set
    // already) and prints its answer; the exit status: 0 for "OK: ", 1
    // otherwise.
    static int sendControl(const QByteArray &request);

    // Before the application object exists: the unit's files under the
    // device root and, for a window on no display and no platform given,
    // Qt's VNC platform held to 127.0.0.1. Returns the VNC port (0: none).
    static quint16 prepare(const QString &root, bool show, bool platformGiven);

    explicit DevSim(DevSimOptions options);
    ~DevSim();

    DevSim(const DevSim &) = delete;
    DevSim &operator=(const DevSim &) = delete;

    // Starts every stand-in and says what runs where; 0, or the exit status
    // when one cannot start.
    int start();
    // Ends them all, in order, after the event loop.
    void stop();

private:
    class SystemManagerRun;

    void onSignalRequest();
    void printSummary() const;
    bool startStickControl();
    // The answer to one control request.
    QByteArray stickRequest(const QByteArray &request);
    // The window's stick key: the desk's stick in, or out when it is in.
    void toggleDeskStick();

    DevSimOptions m_options;
    QSize m_screen;
    sim::FpgaSim m_fpga;
    sim::VideoPipelineSim m_videoPipeline;
    sim::BluetoothDaemonSim m_bluetoothDaemon;
    // After the pipeline: it stops answering (and capturing the display)
    // before the pipeline goes.
    sim::ControlManagerSim m_controlManager;
    sim::PowerButtonDriverSim m_powerButtonDriver;
    sim::UsbStickSim m_sticks;
    std::unique_ptr<QLocalServer> m_stickControl;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    std::unique_ptr<SystemManagerRun> m_systemManager;
    std::unique_ptr<ScreenViewer> m_viewer;
    bool m_fpgaRuns = false;
    bool m_pipelineRuns = false;
    bool m_driverRuns = false;
    bool m_sticksRun = false;
};
