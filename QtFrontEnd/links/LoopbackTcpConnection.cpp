#include "LoopbackTcpConnection.h"

#include "LoopbackSocket_p.h"

#include <QPointer>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

namespace {
// Read from the system in pieces of this size, through a buffer on the
// stack, so that the read buffer only ever holds what came: a request of a
// few bytes once took a 128 KiB block of the heap, handed on with it to the
// reader. An unbounded connection takes no more than kMaxReadPerPass in one
// pass of the event loop, so a flooding peer cannot hold the loop.
constexpr qint64 kReadPiece = 16 * 1024;
constexpr qint64 kMaxReadPerPass = 1024 * 1024;

bool peerWentAway(int error)
{
    return error == ECONNRESET || error == EPIPE;
}
} // namespace

LoopbackTcpConnection::LoopbackTcpConnection(int fd, Ipv4Address peerAddress, quint16 peerPort, QObject *parent)
    : QObject(parent), m_fd(fd), m_peerAddress(peerAddress), m_peerPort(peerPort)
{
    m_readNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LoopbackTcpConnection::readFromSocket);
    m_writeNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &LoopbackTcpConnection::canWrite);
}

LoopbackTcpConnection::~LoopbackTcpConnection()
{
    closeSocket();
}

void LoopbackTcpConnection::setReadBufferSize(qint64 bytes)
{
    m_readBound = std::max<qint64>(bytes, 0);
    if (m_readNotifier && !m_readFinished && !m_closing)
        m_readNotifier->setEnabled(m_readBound == 0 || m_readBuffer.size() < m_readBound);
}

QByteArray LoopbackTcpConnection::readAll()
{
    QByteArray bytes = std::exchange(m_readBuffer, {});
    // Room again: what waits in the system comes in the next pass. After
    // the end of file the socket stays readable, with nothing to read.
    if (m_readNotifier && !m_readFinished && !m_closing)
        m_readNotifier->setEnabled(true);
    return bytes;
}

void LoopbackTcpConnection::readFromSocket()
{
    if (m_fd < 0)
        return;
    qint64 taken = 0;
    bool atEnd = false;
    int failure = 0;
    for (;;) {
        qint64 room = kReadPiece;
        if (m_readBound > 0)
            room = std::min(room, m_readBound - m_readBuffer.size());
        else
            room = std::min(room, kMaxReadPerPass - taken);
        if (room <= 0)
            break;
        char piece[kReadPiece];
        const ssize_t got = ::recv(m_fd, piece, size_t(room), MSG_DONTWAIT);
        if (got > 0) {
            m_readBuffer.append(piece, qsizetype(got));
            taken += got;
            continue;
        }
        if (got == 0) {
            atEnd = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failure = errno;
        }
        break;
    }
    // A full buffer waits for the reader; the system holds the rest.
    if (m_readBound > 0 && m_readBuffer.size() >= m_readBound)
        m_readNotifier->setEnabled(false);

    if (taken > 0) {
        // The data first; an end behind it is seen in the next pass, the
        // socket being readable still.
        Q_EMIT readyRead();
        return;
    }
    if (failure != 0) {
        end(failure);
    } else if (atEnd) {
        // A tool that sends a batch and shuts down its writing side still
        // waits for the replies: only the reading ends here.
        m_readFinished = true;
        m_readNotifier->setEnabled(false);
        Q_EMIT readChannelFinished();
    }
}

qint64 LoopbackTcpConnection::write(const QByteArray &data)
{
    if (m_fd < 0)
        return -1;
    if (data.isEmpty())
        return 0;
    m_writeQueue.push_back(data);
    m_queued += data.size();
    m_writeNotifier->setEnabled(true);
    return data.size();
}

bool LoopbackTcpConnection::writeToSocket(qint64 &written)
{
    written = 0;
    while (m_fd >= 0 && !m_writeQueue.empty()) {
        const QByteArray &first = m_writeQueue.front();
        const ssize_t sent = ::send(
            m_fd, first.constData() + m_sentOfFirst, size_t(first.size() - m_sentOfFirst), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            end(errno);
            return false;
        }
        written += sent;
        m_queued -= sent;
        m_sentOfFirst += sent;
        if (m_sentOfFirst == first.size()) {
            m_writeQueue.pop_front();
            m_sentOfFirst = 0;
        }
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_writeQueue.empty());
    return true;
}

bool LoopbackTcpConnection::flush()
{
    if (m_fd < 0)
        return false;
    const QPointer<LoopbackTcpConnection> self(this);
    qint64 written = 0;
    if (!writeToSocket(written))
        return written > 0;
    // Not again from within a handler of bytesWritten that writes (it would
    // recurse); bytesToWrite() counts those bytes all the same.
    if (written > 0 && !m_emittingBytesWritten) {
        m_emittingBytesWritten = true;
        Q_EMIT bytesWritten(written);
        if (self)
            m_emittingBytesWritten = false;
    }
    if (self)
        closeWhenSent();
    return written > 0;
}

void LoopbackTcpConnection::canWrite()
{
    flush();
}

void LoopbackTcpConnection::disconnectFromHost()
{
    if (m_fd < 0)
        return;
    m_closing = true;
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    closeWhenSent();
}

void LoopbackTcpConnection::closeWhenSent()
{
    if (!m_closing || m_fd < 0 || !m_writeQueue.empty())
        return;
    // Everything queued is with the system, which still delivers it after
    // the close; with all the peer sent read, the close is an orderly end.
    closeSocket();
    Q_EMIT disconnected();
}

void LoopbackTcpConnection::abort()
{
    if (m_fd < 0)
        return;
    closeSocket();
    Q_EMIT disconnected();
}

void LoopbackTcpConnection::closeSocket()
{
    // Off before the descriptor goes; deleted later, since this may run in
    // a notifier's own activation.
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_writeQueue.clear();
    m_sentOfFirst = 0;
    m_queued = 0;
}

void LoopbackTcpConnection::end(int error)
{
    closeSocket();
    const QPointer<LoopbackTcpConnection> self(this);
    if (error != 0 && !peerWentAway(error)) {
        m_error = QString::fromLocal8Bit(std::strerror(error));
        Q_EMIT errorOccurred(m_error);
        if (!self)
            return;
    }
    Q_EMIT disconnected();
}
