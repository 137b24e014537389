#pragma once

#include "HardwareMonitorLink.h"
#include "HeldKey.h"

#include <QMainWindow>
#include <QTimer>

class OnscreenKeyboard;
class QKeyEvent;

// The frameless full-screen top-level window with the keypad input of the
// device: the application-wide key filter that hands every key press, with
// the step of a held key, to the key dispatcher HandleKeyPresses; what the
// hardware monitor reports on port 5678 (virtual key codes and status
// records, decoded by its HardwareMonitorLink); the on-screen keyboard; the
// power-off sequence; and the probe button's hold-to-save.
class MainWindowWithKeypad : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr quint16 HARDWARE_MONITOR_PORT = HardwareMonitorLink::kPort;

    // The hardware monitor's status records (8-byte datagrams: id, value).
    using Record = HardwareMonitorLink::Record;
    using enum HardwareMonitorLink::Record;

    MainWindowWithKeypad();
    ~MainWindowWithKeypad() override;

    // The port the windows made from now on listen on for the hardware
    // monitor: the unit's fixed one unless told; 0 lets the system choose
    // (a test's window, which must not take the unit's port from a front end
    // running beside it). The bound port is hardwareMonitorLink()->port().
    static void setHardwareMonitorPort(quint16 port);

    OnscreenKeyboard *onscreenKeyboard() const { return m_keyboard; }
    HardwareMonitorLink *hardwareMonitorLink() const { return m_hardwareMonitor; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void handleSave();
    virtual void resetView();
    // Freezes (1) or unfreezes (0) the image like the freeze key; true when
    // it froze the live image.
    virtual bool handleFreezeButtonPress(int freeze);
    // The probe's button: unfreezes a frozen image, else freezes it, as the
    // freeze key does; true when it froze the live image.
    bool probeButtonFreeze();

public Q_SLOTS:
    // Handles the next datagram waiting on the hardware monitor's port.
    void readVirtualKeys();
    // Posts a press and a release of key to the focus widget, as the
    // keypad's own keys arrive.
    void virtualKeypadButtonClick(int key);
    // The key dispatcher; true consumes the key.
    virtual bool HandleKeyPresses(QWidget *target, QKeyEvent *event, int step) = 0;
    // With 1: the power-off notice, then the end of the process (SIGTERM).
    void shutdownFreezeProbe(int flag);
    void shutdownAfterTimeout();
    void probeSaveImage();

private:
    void handleDatagram(const QByteArray &datagram);
    // What the window does with each record of the hardware monitor, as its
    // link decoded it.
    void lidRecord(bool open);
    void batteryLevelRecord(int percent);
    void chargingRecord(bool charging);
    void batteryPresentRecord(bool present);
    void mainsPresentRecord(bool present);
    // A press of the power button.
    void powerButtonRecord();
    void batteryVoltageRecord(int value);
    void bluetoothRecord(int enabled, int paired);
    void probeInterruptRecord();
    void temperatureAlarmRecord(bool alarm);
    void fanAlarmRecord(bool alarm);

    static quint16 s_hardwareMonitorPort;

    OnscreenKeyboard *m_keyboard = nullptr;
    HardwareMonitorLink *m_hardwareMonitor = nullptr;
    bool m_probeButtonLatched = false;
    QTimer m_saveTimer;

    // The step of the key held now.
    HeldKey m_heldKey;
};
