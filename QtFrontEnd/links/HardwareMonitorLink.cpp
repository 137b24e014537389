#include "HardwareMonitorLink.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "LoopbackUdpSocket.h"

#include <QtEndian>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
using L = HardwareMonitorLink;

// The log keeps the keypad window's name, under which these lines were always
// read.
constexpr const char *kLogName = "MainWindowWithKeypad";

// What a record id does with its value.
enum class Meaning { Unknown, Reserved, Decoded };
struct RecordEntry {
    Meaning meaning;
    void (*emitRecord)(L &link, int value);
};

constexpr RecordEntry unknown{Meaning::Unknown, nullptr};
constexpr RecordEntry reserved{Meaning::Reserved, nullptr};

// Indexed by record id.
constexpr std::array<RecordEntry, 22> kRecords = {{
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.lidChanged(v == 0); }}, // 0
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.batteryLevelChanged(v); }}, // 1
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.chargingChanged(v != 0); }}, // 2
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.batteryPresentChanged(v != 0); }}, // 3
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.mainsPresentChanged(v != 0); }}, // 4
    {Meaning::Decoded,
        [](L &l, int v) {
            if (v != 0)
                Q_EMIT l.powerButtonPressed();
        }}, // 5
    unknown, // 6
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.batteryVoltageChanged(v); }}, // 7
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.bluetoothChanged(v & 1, v & 2); }}, // 8
    {Meaning::Decoded, [](L &l, int) { Q_EMIT l.probeInterrupt(); }}, // 9
    reserved, reserved, reserved, reserved, reserved, // 10-14
    reserved, reserved, reserved, reserved, reserved, // 15-19
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.temperatureAlarmChanged(v != 0); }}, // 20
    {Meaning::Decoded, [](L &l, int v) { Q_EMIT l.fanAlarmChanged(v == 0); }}, // 21
}};
} // namespace

HardwareMonitorLink::HardwareMonitorLink(quint16 port, QObject *parent)
    : QObject(parent), m_socket(new LoopbackUdpSocket(this))
{
    if (!m_socket->bind(Ipv4Address::localHost(), port))
        CPF_LOG(ERROR, kLogName) << "cannot listen to the hardware monitor on port " << int(port) << ": "
                                 << m_socket->errorString();
    connect(m_socket, &LoopbackUdpSocket::readyRead, this, &HardwareMonitorLink::readDatagrams);
}

HardwareMonitorLink::~HardwareMonitorLink()
{
    if (m_sendSocket >= 0)
        ::close(m_sendSocket);
}

bool HardwareMonitorLink::isListening() const
{
    return m_socket->isBound();
}

quint16 HardwareMonitorLink::port() const
{
    return isListening() ? m_socket->localPort() : 0;
}

void HardwareMonitorLink::readDatagrams()
{
    // One datagram a pass of the event loop: keys that piled up while the
    // front end was busy must each meet the screen the previous one made. Its
    // handling may leave work queued (a menu closed with deleteLater, a
    // dialog's window still to be activated); read all at once, every key
    // would be aimed at the state before the first. The socket stays
    // readable, so the next pass brings the next datagram.
    if (const std::optional<LoopbackUdpSocket::Datagram> datagram = m_socket->receive())
        handleDatagram(datagram->data);
}

void HardwareMonitorLink::handleDatagram(const QByteArray &datagram)
{
    // Words in the device's byte order, little endian.
    const auto word = [&datagram](int offset) { return qFromLittleEndian<qint32>(datagram.constData() + offset); };
    switch (datagram.size()) {
    case 4: Q_EMIT keyCodeReceived(word(0)); return;
    case 8: {
        const int id = word(0);
        const int value = word(4);
        const RecordEntry &entry = id >= 0 && id < int(kRecords.size()) ? kRecords[size_t(id)] : unknown;
        switch (entry.meaning) {
        case Meaning::Decoded: entry.emitRecord(*this, value); return;
        case Meaning::Reserved: return;
        case Meaning::Unknown:
            CPF_LOG(ERROR, kLogName) << "UDP DATA " << CpfLog::toHex(value) << " from unknown sender "
                                     << CpfLog::toHex(id);
            return;
        }
        return;
    }
    default:
        CPF_LOG(ERROR, kLogName) << "udpSocket->readDatagram() returned " << int(datagram.size())
                                 << " bytes, expected 4 or 8";
    }
}

void HardwareMonitorLink::sendToMonitor(int value)
{
    if (m_sendSocket < 0) {
        m_sendSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_sendSocket < 0) {
            std::printf("socket() failed\n");
            return;
        }
    }
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    const std::string path = DeviceRoot::path("/tmp/hwmon.in");
    std::strncpy(to.sun_path, path.c_str(), sizeof to.sun_path - 1);
    ::sendto(m_sendSocket, &value, sizeof value, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}
