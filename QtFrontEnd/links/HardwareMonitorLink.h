#pragma once

#include <QByteArray>
#include <QObject>

class LoopbackUdpSocket;

// The hardware monitor's link to the front end. The monitor runs on this unit
// and sends to UDP 127.0.0.1:5678 (only local senders may press keys or power
// the unit off), words little endian:
// - 4 bytes: a key code of the virtual keypad, keyCodeReceived();
// - 8 bytes: a status record, an id (Record) and a value, decoded into the
//   record's signal; ids 10-19 are reserved and dropped quietly, any other
//   id is logged as an unknown sender;
// - any other length is logged and dropped.
// sendToMonitor() is the way back: one datagram to the monitor's local
// socket "/tmp/hwmon.in".
// The keypad window owns one. Everything runs on the GUI thread.
class HardwareMonitorLink : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kPort = 5678;

    // The status records (8-byte datagrams: id, value).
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

    // port 0: a free port the system picks (see port()).
    explicit HardwareMonitorLink(quint16 port = kPort, QObject *parent = nullptr);
    ~HardwareMonitorLink() override;

    bool isListening() const;
    // The port bound, 0 when the bind failed.
    quint16 port() const;

    // Handles the next datagram waiting on the socket; the ones behind it
    // come in later passes of the event loop, in order.
    void readDatagrams();
    void handleDatagram(const QByteArray &datagram);

    // Sends value as one datagram to the monitor's local socket; a socket
    // that cannot be made is reported on standard output.
    void sendToMonitor(int value);

Q_SIGNALS:
    void keyCodeReceived(int key);
    // value 0: open.
    void lidChanged(bool open);
    // In percent.
    void batteryLevelChanged(int percent);
    void chargingChanged(bool charging);
    void batteryPresentChanged(bool present);
    void mainsPresentChanged(bool present);
    // Only a value other than 0 is a press.
    void powerButtonPressed();
    void batteryVoltageChanged(int value);
    // Bit 0 and bit 1 of the value, as they are.
    void bluetoothChanged(int enabled, int paired);
    // The FPGA's probe interrupt: the control manager holds its registers.
    void probeInterrupt();
    void temperatureAlarmChanged(bool alarm);
    // The fan alarm line is active low: value 0 is the alarm.
    void fanAlarmChanged(bool alarm);

private:
    LoopbackUdpSocket *m_socket = nullptr;
    int m_sendSocket = -1;
};
