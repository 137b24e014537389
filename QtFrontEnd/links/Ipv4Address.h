#pragma once

#include <QString>
#include <QtGlobal>

// An IPv4 address in host byte order (127.0.0.1 is 0x7F000001), as the links
// and the command server bind and report them.
class Ipv4Address
{
public:
    constexpr Ipv4Address() = default;
    constexpr explicit Ipv4Address(quint32 hostOrder) : m_address(hostOrder) { }

    static constexpr Ipv4Address localHost() { return Ipv4Address(0x7F000001u); }
    // 0.0.0.0: every interface.
    static constexpr Ipv4Address any() { return Ipv4Address(); }

    constexpr quint32 toHostOrder() const { return m_address; }
    // 127.0.0.0/8, the loopback network.
    constexpr bool isLoopback() const { return (m_address >> 24) == 127u; }
    // Dotted quad, "127.0.0.1".
    QString toString() const
    {
        return QStringLiteral("%1.%2.%3.%4")
            .arg(m_address >> 24)
            .arg((m_address >> 16) & 0xFFu)
            .arg((m_address >> 8) & 0xFFu)
            .arg(m_address & 0xFFu);
    }

    friend constexpr bool operator==(Ipv4Address a, Ipv4Address b) { return a.m_address == b.m_address; }
    friend constexpr bool operator!=(Ipv4Address a, Ipv4Address b) { return a.m_address != b.m_address; }

private:
    quint32 m_address = 0;
};
