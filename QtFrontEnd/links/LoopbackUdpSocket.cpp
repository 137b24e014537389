/*
 * Binds a non-blocking datagram socket to a loopback address and passes datagrams on one at a
 * time. The notifier and receive() work in turns: an arriving datagram switches the notifier off
 * and emits readyRead(), and receive() switches it on again. Sending bypasses the event loop and
 * keeps no queue, so its result is known on return.
 */
#include "LoopbackUdpSocket.h"

#include "LoopbackSocket_p.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

LoopbackUdpSocket::LoopbackUdpSocket(QObject *parent) : QObject(parent)
{
}

LoopbackUdpSocket::~LoopbackUdpSocket()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LoopbackUdpSocket::bind(Ipv4Address address, quint16 port)
{
    if (m_fd >= 0) {
        m_error = QStringLiteral("The socket is already bound");
        return false;
    }
    if (!address.isLoopback()) {
        m_error = LoopbackSocket::notLoopbackText(address);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = LoopbackSocket::errorText(errno);
        return false;
    }
    sockaddr_in addr = LoopbackSocket::toSockaddr(address, port);
    socklen_t length = sizeof addr;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
        // Taken before close(), which may change errno.
        m_error = LoopbackSocket::errorText(errno);
        ::close(fd);
        return false;
    }
    // Assigned only after bind and getsockname succeeded; a failed bind() leaves the object
    // unbound, and it may be called again.
    m_fd = fd;
    m_port = LoopbackSocket::portOf(addr);
    m_error.clear();
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LoopbackUdpSocket::notified);
    return true;
}

void LoopbackUdpSocket::notified()
{
    // Quiet until the reader has taken a datagram: the notifier would
    // otherwise fire on every pass while the datagram waits.
    m_notifier->setEnabled(false);
    // Emitted after the notifier is off, because a slot may call receive() right here and switch
    // it on. In the reverse order the notifier would end up off, with no further readyRead().
    Q_EMIT readyRead();
}

std::optional<LoopbackUdpSocket::Datagram> LoopbackUdpSocket::receive()
{
    if (m_fd < 0)
        return std::nullopt;
    std::optional<Datagram> result;
    for (;;) {
        // The length first (MSG_TRUNC gives a datagram's whole length), so
        // the buffer fits the datagram and nothing of it is cut.
        char probe = 0;
        // MSG_PEEK leaves the datagram in the queue for the recvfrom() below. For one of 8 bytes
        // this returns 8 although no byte is copied, and the buffer is then sized to 8. A size of
        // 0 is an empty datagram, not an end of file, and goes on as a result with empty data.
        const ssize_t size = ::recv(m_fd, &probe, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size < 0 && errno == EINTR)
            continue;
        if (size < 0)
            break;
        Datagram datagram;
        datagram.data.resize(qsizetype(size));
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(
            m_fd, datagram.data.data(), size_t(size), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &fromLength);
        // An interrupted read took nothing, so the loop starts over with the peek.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        datagram.data.truncate(qsizetype(got));
        datagram.sender = LoopbackSocket::addressOf(from);
        datagram.senderPort = LoopbackSocket::portOf(from);
        result = std::move(datagram);
        break;
    }
    // Also done when nothing was read; otherwise a receive() that came back with none would leave
    // readyRead() silent for good.
    if (m_notifier)
        m_notifier->setEnabled(true);
    return result;
}

bool LoopbackUdpSocket::send(const QByteArray &data, Ipv4Address address, quint16 port)
{
    if (m_fd < 0) {
        m_error = QStringLiteral("The socket is not bound");
        return false;
    }
    const sockaddr_in to = LoopbackSocket::toSockaddr(address, port);
    // Repeats only for a signal. A full send buffer (EAGAIN) counts as a failure and the datagram
    // is not kept, so trying again is up to the caller.
    for (;;) {
        const ssize_t sent = ::sendto(m_fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL | MSG_DONTWAIT,
            reinterpret_cast<const sockaddr *>(&to), sizeof to);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0) {
            m_error = LoopbackSocket::errorText(errno);
            return false;
        }
        return sent == ssize_t(data.size());
    }
}
