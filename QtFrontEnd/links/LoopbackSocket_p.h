#pragma once

#include "Ipv4Address.h"

#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>

// Shared by the loopback sockets: addresses in the system's form and the
// texts of the errors the logs show.
namespace LoopbackSocket {

inline sockaddr_in toSockaddr(Ipv4Address address, quint16 port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(address.toHostOrder());
    return addr;
}

inline Ipv4Address addressOf(const sockaddr_in &addr)
{
    return Ipv4Address(ntohl(addr.sin_addr.s_addr));
}

inline quint16 portOf(const sockaddr_in &addr)
{
    return ntohs(addr.sin_port);
}

// The bind errors in the words the logs have always carried; anything else
// as the system words it.
inline QString errorText(int error)
{
    switch (error) {
    case EADDRINUSE: return QStringLiteral("The bound address is already in use");
    case EACCES: return QStringLiteral("The address is protected");
    case EADDRNOTAVAIL: return QStringLiteral("The address is not available");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

inline QString notLoopbackText(Ipv4Address address)
{
    return QStringLiteral("%1 is no loopback address").arg(address.toString());
}

} // namespace LoopbackSocket
