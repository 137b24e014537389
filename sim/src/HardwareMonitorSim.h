#pragma once

#include <QByteArray>

#include <cstdint>

namespace sim {

// The hardware monitor's side of port 5678: key codes of the virtual keypad
// (4-byte datagrams) and status records (8 bytes: a record id and a value).
class HardwareMonitorSim
{
public:
    static constexpr uint16_t PORT = 5678;

    explicit HardwareMonitorSim(uint16_t port = PORT);
    ~HardwareMonitorSim();
    HardwareMonitorSim(const HardwareMonitorSim &) = delete;
    HardwareMonitorSim &operator=(const HardwareMonitorSim &) = delete;

    bool sendKey(int32_t keyCode);
    bool sendRecord(int32_t id, int32_t value);
    // Any bytes, for the front end's handling of malformed datagrams.
    bool sendRaw(const QByteArray &bytes);

private:
    int m_socket = -1;
    uint16_t m_port;
};

} // namespace sim
