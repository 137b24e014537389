/*
 * Makes the listening Unix sockets that stand in for device files, and sends each answer on a
 * connection as one packet.
 */
#include "DeviceSocket_p.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim {

int listenOnDeviceSocket(const QByteArray &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly shorter than sun_path, so that the terminating zero copied below fits as well.
    if (size_t(path.size()) >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()) + 1);
    ::unlink(path.constData());
    // Sequenced packets keep message boundaries. Non-blocking, so an accept on a stale readiness
    // returns at once.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendDeviceReply(int fd, const void *reply, size_t replySize, const QByteArray &answer)
{
    iovec out[2] = {
        {const_cast<void *>(reply), replySize}, {const_cast<char *>(answer.constData()), size_t(answer.size())}};
    msghdr header{};
    header.msg_iov = out;
    header.msg_iovlen = answer.isEmpty() ? 1 : 2;
    ::sendmsg(fd, &header, MSG_NOSIGNAL);
}

} // namespace sim
