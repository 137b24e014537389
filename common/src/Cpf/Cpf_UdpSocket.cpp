/*
 * Sends and receives datagrams of one fixed size over an IPv4 UDP socket. open() creates and binds
 * the descriptor, after which send() and receive() work until close(). receive() waits in select
 * and loops over datagrams from the wrong sender or of the wrong length until a fitting one
 * arrives, the time is up or the socket is shut down. wake() and close() end that wait through
 * m_shutDown and a socket shutdown. Addresses and ports are in host byte order here and converted
 * only at the system calls.
 */
#include "Cpf_Trace.h"
#include "Cpf_UdpSocket_p.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr const char *kSource = "common/src/Cpf/Cpf_IpcMbox.h";

Cpf_Status mapSocketError(int err)
{
    switch (err) {
    case ENOMEM: return CPF_NO_MEM;
    case EACCES: return CPF_INSUF_PERM;
    case ENFILE:
    case EMFILE:
    case ENOBUFS: return CPF_INSUF_RES;
    case EPROTOTYPE:
    case EPROTONOSUPPORT:
    case EAFNOSUPPORT: return CPF_NOT_SUPPORTED;
    default: return CPF_UNKNOWN_ERROR;
    }
}

Cpf_Status mapBindError(int err)
{
    switch (err) {
    case EACCES: return CPF_INSUF_PERM;
    case EADDRINUSE: return CPF_IN_USE;
    default: return CPF_UNKNOWN_ERROR;
    }
}

std::string dotted(uint32_t host)
{
    in_addr a{};
    a.s_addr = htonl(host);
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

// Monotonic, so a change of the wall clock neither shortens nor stretches a timeout.
int64_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

Cpf_UdpSocket::Cpf_UdpSocket(uint16_t localPort, uint32_t bindHost, std::size_t datagramSize)
    : m_localPort(localPort), m_bindHost(bindHost), m_size(datagramSize)
{
}

Cpf_UdpSocket::~Cpf_UdpSocket()
{
    if (m_open)
        close();
    // close() can return early with the descriptor still held, and then it is released here.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

Cpf_Status Cpf_UdpSocket::open()
{
    if (m_open)
        return CPF_IN_USE;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return mapSocketError(errno);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_localPort);
    addr.sin_addr.s_addr = htonl(m_bindHost);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        // Mapped before the descriptor is closed, because that call may overwrite errno.
        const Cpf_Status status = mapBindError(errno);
        ::close(fd);
        return status;
    }
    // m_open comes last: a thread that sees it true also finds the new descriptor and a cleared
    // shutdown flag.
    m_shutDown = false;
    m_fd = fd;
    m_open = true;
    return CPF_OK;
}

void Cpf_UdpSocket::wake()
{
    const int fd = m_fd.load();
    if (fd < 0)
        return;
    // Set before the shutdown, so that a receive() woken by it finds the flag and returns instead
    // of waiting again. m_open stays true, so close() is still needed before the next open().
    m_shutDown = true;
    // An unconnected UDP socket answers ENOTCONN, but the kernel still marks
    // it shut down and wakes every waiter: that is all this is for.
    ::shutdown(fd, SHUT_RDWR);
}

Cpf_Status Cpf_UdpSocket::close()
{
    if (!m_open)
        return CPF_NOT_IN_USE;
    const int fd = m_fd.load();
    m_shutDown = true;
    if (::shutdown(fd, SHUT_RDWR) != 0 && errno != ENOTCONN)
        return CPF_INV_VAL;
    m_open = false;
    // The descriptor is released here, so a client that opens and closes
    // mailboxes does not run out of them.
    m_fd = -1;
    ::close(fd);
    return CPF_OK;
}

void Cpf_UdpSocket::setPeer(uint32_t host, uint16_t port)
{
    m_peerHost = host;
    m_peerPort = port;
}

// Asks the kernel instead of returning m_localPort: with a local port of 0 the kernel picks a free
// one at bind. 0 means not open or not known.
uint16_t Cpf_UdpSocket::boundPort() const
{
    const int fd = m_fd.load();
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

bool Cpf_UdpSocket::acceptSender(uint32_t host, uint16_t port) const
{
    const uint32_t peerHost = m_peerHost.load();
    const uint16_t peerPort = m_peerPort.load();
    if (peerHost == 0)
        return true;
    return host == peerHost && (peerPort == 0 || port == peerPort);
}

Cpf_Status Cpf_UdpSocket::send(const void *datagram, uint32_t host, uint16_t port)
{
    if (!m_open)
        return CPF_NOT_IN_USE;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(host);
    // datagram must hold at least m_size bytes, as that many are read whatever the caller's type.
    const ssize_t sent =
        ::sendto(m_fd.load(), datagram, m_size, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&to), sizeof to);
    if (sent != static_cast<ssize_t>(m_size))
        return CPF_COM_ERROR;
    return CPF_OK;
}

Cpf_Status Cpf_UdpSocket::receive(void *datagram, uint32_t timeoutMs, uint32_t *fromHost, uint16_t *fromPort)
{
    if (!m_open)
        return CPF_NOT_IN_USE;
    const int fd = m_fd.load();
    // One deadline for the whole call, so dropped datagrams and interrupted waits do not extend
    // it. A timeout of 0 means no deadline: select then gets a null limit and waits until
    // something happens.
    const int64_t deadline = timeoutMs ? nowMs() + timeoutMs : 0;
    // One byte more than a datagram, so that a longer one shows as such.
    std::vector<unsigned char> buffer(m_size + 1);

    for (;;) {
        if (m_shutDown)
            return CPF_NOT_IN_USE;
        // select overwrites the set and may change the time limit, so both are built anew on each
        // round.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval tv{};
        timeval *limit = nullptr;
        if (deadline) {
            const int64_t left = deadline - nowMs();
            if (left <= 0)
                return CPF_TIMEOUT;
            // 1500 ms left gives 1 s and 500000 µs.
            tv.tv_sec = left / 1000;
            tv.tv_usec = (left % 1000) * 1000;
            limit = &tv;
        }
        const int ready = ::select(fd + 1, &readable, nullptr, nullptr, limit);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            cpf_log("%s %s select failed - %s", kSource, "receive", std::strerror(errno));
            return CPF_COM_ERROR;
        }
        if (ready == 0)
            return CPF_TIMEOUT;
        if (m_shutDown)
            return CPF_NOT_IN_USE;

        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // MSG_TRUNC makes the kernel return the datagram's real length even when it exceeds the
        // buffer. MSG_DONTWAIT keeps the call from blocking when select reported data that is gone
        // by now; EAGAIN then leads back to the wait.
        const ssize_t got = ::recvfrom(
            fd, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            cpf_log("%s %s recvfrom failed - %s", kSource, "receive", std::strerror(errno));
            return CPF_COM_ERROR;
        }
        if (m_shutDown)
            return CPF_NOT_IN_USE;
        const uint32_t host = ntohl(from.sin_addr.s_addr);
        const uint16_t port = ntohs(from.sin_port);
        if (!acceptSender(host, port)) {
            cpf_log("%s %s dropped datagram from %s:%u, expected peer %s", kSource, "receive", dotted(host).c_str(),
                unsigned(port), dotted(m_peerHost.load()).c_str());
            continue;
        }
        // Shorter and longer datagrams are both dropped, so the caller's buffer is written only
        // with a complete one of m_size bytes.
        if (static_cast<std::size_t>(got) != m_size) {
            cpf_log("%s %s dropped datagram of %zd bytes from %s:%u, expected %zu", kSource, "receive", got,
                dotted(host).c_str(), unsigned(port), m_size);
            continue;
        }
        std::memcpy(datagram, buffer.data(), m_size);
        if (fromHost)
            *fromHost = host;
        if (fromPort)
            *fromPort = port;
        return CPF_OK;
    }
}
