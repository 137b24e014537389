#pragma once

#include <QMainWindow>
#include <QTimer>

class OnscreenKeyboard;
class QKeyEvent;
class QUdpSocket;

// The frameless full-screen top-level window with the keypad input of the
// device: the application-wide key filter that hands every key press, with
// the step of a held key, to the key dispatcher HandleKeyPresses; the
// hardware monitor's datagrams on port 5678 (virtual key codes and status
// records); the on-screen keyboard; the power-off sequence; and the probe
// button's hold-to-save.
class MainWindowWithKeypad : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr quint16 HARDWARE_MONITOR_PORT = 5678;

    // The hardware monitor's status records (8-byte datagrams: id, value).
    enum Record {
        RECORD_LID = 0,
        RECORD_BATTERY_LEVEL = 1,
        RECORD_CHARGING = 2,
        RECORD_BATTERY_PRESENT = 3,
        RECORD_MAINS_PRESENT = 4,
        RECORD_POWER_BUTTON = 5,
        RECORD_BATTERY_VOLTAGE = 7,
        RECORD_BLUETOOTH = 8,
        RECORD_PROBE_INTERRUPT = 9,
        RECORD_TEMPERATURE_ALARM = 20,
        RECORD_FAN_ALARM = 21,
    };

    MainWindowWithKeypad();
    ~MainWindowWithKeypad() override;

    OnscreenKeyboard *onscreenKeyboard() const { return m_keyboard; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void handleSave();
    virtual void resetView();
    // Freezes (1) or unfreezes (0) the image like the freeze key; true when
    // it froze the live image.
    virtual bool handleFreezeButtonPress(int freeze);

    // The step of a held key for the n-th press of an auto-repeat run (1 for
    // a fresh press, at most 100): 1 up to the 9th, then one more every five
    // presses, 10 from the 50th on.
    static int repeatStep(int presses);

public Q_SLOTS:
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
    using RecordHandler = void (MainWindowWithKeypad::*)(int value);
    static RecordHandler recordHandler(int id);

    void handleDatagram(const QByteArray &datagram);
    void lidRecord(int value);
    void batteryLevelRecord(int value);
    void chargingRecord(int value);
    void batteryPresentRecord(int value);
    void mainsPresentRecord(int value);
    void powerButtonRecord(int value);
    void batteryVoltageRecord(int value);
    void bluetoothRecord(int value);
    void probeInterruptRecord(int value);
    void temperatureAlarmRecord(int value);
    void fanAlarmRecord(int value);
    void reservedRecord(int value);

    OnscreenKeyboard *m_keyboard = nullptr;
    bool m_probeButtonLatched = false;
    QTimer m_saveTimer;

    // Presses of the current auto-repeat run.
    static int s_repeatCount;
};
