/*
 * Binds a fresh socket to the chosen sender address, sends once to loopback and closes the socket
 * whether or not that worked.
 */
#include "RawUdp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool sendRawDatagram(const QByteArray &bytes, uint16_t port, const char *fromHost)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The port stays 0, so bind() lets the kernel pick a free one.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, fromHost, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) == 0
        && ::sendto(fd, bytes.constData(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to)
            == bytes.size();
    ::close(fd);
    return ok;
}
