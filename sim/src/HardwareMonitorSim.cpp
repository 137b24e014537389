/*
 * Sends datagrams from one UDP socket to a port on the loopback address. The key and record
 * senders only lay out their bytes and pass them to sendRaw, which does the sending.
 */
#include "HardwareMonitorSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

HardwareMonitorSim::HardwareMonitorSim(uint16_t port)
    : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), m_port(port)
{
}

HardwareMonitorSim::~HardwareMonitorSim()
{
    // The descriptor is negative when socket() failed in the constructor; sendRaw then returns
    // false.
    if (m_socket >= 0)
        ::close(m_socket);
}

bool HardwareMonitorSim::sendRaw(const QByteArray &bytes)
{
    if (m_socket < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // True means the kernel took the whole datagram, not that anyone received it.
    return ::sendto(m_socket, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to)
        == bytes.size();
}

bool HardwareMonitorSim::sendKey(int32_t keyCode)
{
    // Words travel in the device's byte order, little endian, like this host's.
    return sendRaw(QByteArray(reinterpret_cast<const char *>(&keyCode), 4));
}

bool HardwareMonitorSim::sendRecord(int32_t id, int32_t value)
{
    const int32_t record[2] = {id, value};
    return sendRaw(QByteArray(reinterpret_cast<const char *>(record), 8));
}

} // namespace sim
