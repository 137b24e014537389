/*
 * Opens a non-blocking listening socket on a loopback address and turns the connections that
 * arrive into LoopbackTcpConnection objects. A read notifier wakes the accept loop, which takes
 * what the system has waiting, queues it in m_pending and announces it with one signal. Callers
 * then drain that queue and become the owners of what they take. A failed accept switches the
 * notifier off, and a timer switches it on again later.
 */
#include "LoopbackTcpServer.h"

#include "CpfLog.h"
#include "LoopbackSocket_p.h"
#include "LoopbackTcpConnection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {
// Queued connections the system holds until they are accepted.
constexpr int kBacklog = 50;
// After a failed accept, accepting waits this long before it tries again.
constexpr int kResumeAfterMs = 1000;
} // namespace

LoopbackTcpServer::LoopbackTcpServer(QObject *parent) : QObject(parent)
{
}

LoopbackTcpServer::~LoopbackTcpServer()
{
    // The list is emptied before its connections are deleted, and each one leaves the server's
    // children as it goes, so the QObject base does not delete it again.
    qDeleteAll(std::exchange(m_pending, {}));
    // The notifier goes before the descriptor is closed, so it never watches a closed descriptor
    // number.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LoopbackTcpServer::listen(Ipv4Address address, quint16 port)
{
    if (m_fd >= 0) {
        m_error = QStringLiteral("The server is already listening");
        return false;
    }
    if (!address.isLoopback()) {
        m_error = LoopbackSocket::notLoopbackText(address);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = LoopbackSocket::errorText(errno);
        return false;
    }
    const int reuse = 1;
    sockaddr_in addr = LoopbackSocket::toSockaddr(address, port);
    socklen_t length = sizeof addr;
    // The chain stops at the first call that fails, so errno belongs to that call. getsockname()
    // writes the bound address back into addr: with port 0 asked for, m_port below gets the port
    // the system picked.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, kBacklog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
        // Read before close(), which may change errno.
        m_error = LoopbackSocket::errorText(errno);
        ::close(fd);
        return false;
    }
    // Set only once every step has succeeded, so a failed listen() leaves the server not listening
    // and free to try again.
    m_fd = fd;
    m_address = address;
    m_port = LoopbackSocket::portOf(addr);
    m_error.clear();
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LoopbackTcpServer::acceptConnections);
    return true;
}

LoopbackTcpConnection *LoopbackTcpServer::nextPendingConnection()
{
    if (m_pending.isEmpty())
        return nullptr;
    LoopbackTcpConnection *connection = m_pending.takeFirst();
    // Without a parent the connection outlives the server; the caller must delete it.
    connection->setParent(nullptr);
    return connection;
}

void LoopbackTcpServer::acceptConnections()
{
    const qsizetype before = m_pending.size();
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the
        // flags are given again.
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            m_pending.append(
                new LoopbackTcpConnection(fd, LoopbackSocket::addressOf(peer), LoopbackSocket::portOf(peer), this));
            continue;
        }
        // Copied at once, since later calls such as the logging may change errno.
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK)
            break;
        // A connection that went before it was taken, or a signal: the next.
        if (error == EINTR || error == ECONNABORTED || error == EPROTO)
            continue;
        CPF_LOG(ERROR, "LoopbackTcpServer")
            << "cannot accept a connection on port " << int(m_port) << ": " << LoopbackSocket::errorText(error);
        // Out of descriptors or memory, most likely: the waiting connection
        // would wake the loop at once, so accepting pauses for a while.
        m_notifier->setEnabled(false);
        if (!m_resume) {
            m_resume = new QTimer(this);
            m_resume->setSingleShot(true);
            m_resume->setInterval(kResumeAfterMs);
            connect(m_resume, &QTimer::timeout, this, [this] { m_notifier->setEnabled(true); });
        }
        m_resume->start();
        break;
    }
    // One signal covers the whole pass: with three connections accepted it comes once, so a slot
    // has to call nextPendingConnection() until it returns null. Connections taken before a failed
    // accept are announced too.
    if (m_pending.size() > before)
        Q_EMIT newConnection();
}
