/*
 * Serves the interrupt device as a socket from one background thread, which polls the listener,
 * the open connections and a wake pipe. A connection's process id is taken when it is accepted,
 * and a register ioctl marks that connection as registered. raise() signals the processes of the
 * marked connections, so closing the device ends the signals while the history in registrations
 * stays. start() creates the descriptors before the thread, and stop() wakes and joins the thread
 * before it closes them.
 */
#include "PowerButtonDriverSim.h"

#include "DeviceSocket_p.h"

#include "devfile_wire.h"
#include "irq_device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace devfile_wire;

namespace sim {

namespace {
const char *const kLinesFile = IRQ_DEVICE_PATH ".alarm_lines";

int listenOn(const QByteArray &path)
{
    return listenOnDeviceSocket(path);
}
} // namespace

// The mutex guards connections, registrations and reads, which the thread and the callers share.
// listener and wake need no lock: they are set before the thread starts and closed after it is
// joined.
struct PowerButtonDriverSim::Private {
    QString root;
    mutable std::mutex mutex;
    std::thread thread;
    int listener = -1;
    int wake[2] = {-1, -1};
    struct Connection {
        qint64 pid = 0; // the process at the other end
        bool registered = false;
    };
    // Keyed by the connection's socket descriptor.
    std::map<int, Connection> connections;
    QList<Registration> registrations;
    int reads = 0;

    QString devicePath() const { return root + QLatin1String(IRQ_DEVICE_PATH); }
    QString linesPath() const { return root + QLatin1String(kLinesFile); }

    // The byte in the file, read now; -EIO when it holds none.
    int alarmLines() const
    {
        // Opened anew for each read, so an edit of the file shows at once. Base 0 lets the prefix
        // choose the number base: "0xfb" and "251" both give 251, while "010" is octal and gives
        // 8. Values above 0xFF do not fit the one byte and count as an error.
        QFile file(linesPath());
        if (!file.open(QIODevice::ReadOnly))
            return -EIO;
        bool ok = false;
        const uint value = file.read(64).trimmed().toUInt(&ok, 0);
        return ok && value <= 0xFF ? int(value) : -EIO;
    }

    // Answers one message, a Request header followed by its data. reply.result starts at 0, which
    // is what a successful registration returns; errors are negative errno values. It takes the
    // mutex itself, so the caller must not hold it.
    void handle(int fd, qint64 pid, const char *message, size_t size)
    {
        Reply reply{};
        QByteArray answer;
        Request request{};
        if (size < sizeof request) {
            reply.result = -EINVAL;
        } else {
            std::memcpy(&request, message, sizeof request);
            const size_t dataSize = size - sizeof request;
            switch (request.op) {
            case OP_READ: {
                std::lock_guard lock(mutex);
                // Counted before the file is looked at, so a failed read counts as well, and so
                // does one that asks for zero bytes and gets result 0 without data.
                ++reads;
                const int lines = alarmLines();
                if (lines < 0) {
                    reply.result = lines;
                } else if (request.value > 0) {
                    answer = QByteArray(1, char(lines));
                    reply.result = 1;
                }
                break;
            }
            case OP_IOCTL:
                if (request.param != uint32_t(IRQ_DEVICE_REGISTER)) {
                    // The declared length and the data that really arrived must both be four
                    // bytes; otherwise the copy below could run past the message.
                    reply.result = -ENOTTY;
                } else if (request.length != sizeof(int32_t) || dataSize != request.length) {
                    reply.result = -EFAULT;
                } else {
                    Registration registration;
                    registration.pid = pid;
                    std::memcpy(&registration.argument, message + sizeof request, sizeof(int32_t));
                    std::lock_guard lock(mutex);
                    registrations << registration;
                    connections[fd].registered = true;
                }
                break;
            // The driver is read only.
            default: reply.result = -EINVAL;
            }
        }
        sendDeviceReply(fd, &reply, sizeof reply, answer);
    }

    void accept()
    {
        // Non-blocking, so that a recv with nothing to read returns EAGAIN instead of stalling the
        // thread for all other connections.
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred peer{};
        socklen_t length = sizeof peer;
        // The kernel reports the peer's process id, so the client need not send it. When that
        // fails the id is 0, which sendInterrupt() refuses.
        const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
        std::lock_guard lock(mutex);
        connections[fd] = Connection{known ? qint64(peer.pid) : 0, false};
    }

    void loop()
    {
        std::vector<char> buffer(sizeof(Request) + kMaxData);
        for (;;) {
            // Rebuilt each round because connections come and go: index 0 is the wake pipe, 1 the
            // listener, and the connections start at 2. The lock covers only the copying, since
            // poll may wait without limit and callers need the mutex meanwhile.
            std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            {
                std::lock_guard lock(mutex);
                for (const auto &connection : connections)
                    fds.push_back({connection.first, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents)
                return;
            if (fds[1].revents)
                accept();
            // A connection accepted just above is not in fds yet and is served in the next round.
            // Accepting comes before the closing below, so a descriptor number freed here cannot
            // be reused within the same round.
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                const ssize_t n = ::recv(fds[i].fd, buffer.data(), buffer.size(), 0);
                if (n > 0) {
                    qint64 pid = 0;
                    {
                        // Released again before handle(), which locks the same non-recursive
                        // mutex.
                        std::lock_guard lock(mutex);
                        pid = connections[fds[i].fd].pid;
                    }
                    handle(fds[i].fd, pid, buffer.data(), size_t(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    // The peer has closed, or the socket failed. Erasing the entry also ends its
                    // registration for raise(); EAGAIN and EINTR keep the connection.
                    std::lock_guard lock(mutex);
                    ::close(fds[i].fd);
                    connections.erase(fds[i].fd);
                }
            }
        }
    }
};

PowerButtonDriverSim::PowerButtonDriverSim(const QString &root) : d(std::make_unique<Private>())
{
    d->root = root;
}

PowerButtonDriverSim::~PowerButtonDriverSim()
{
    stop();
}

QString PowerButtonDriverSim::alarmLinesFile() const
{
    return d->linesPath();
}

bool PowerButtonDriverSim::setAlarmLines(quint8 lines) const
{
    // Two hex digits with a prefix, as alarmLines() parses it: 5 becomes "0x05" and 251 becomes
    // "0xfb".
    QFile file(alarmLinesFile());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write("0x" + QByteArray::number(lines, 16).rightJustified(2, '0') + '\n') > 0;
}

bool PowerButtonDriverSim::start()
{
    // A joinable thread means start() has succeeded and stop() has not run since, even if the loop
    // has already returned.
    if (d->thread.joinable() || d->root.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(d->devicePath()).absolutePath()))
        return false;
    // A file that is already there keeps its value, so lines set before start() are served from
    // the first read.
    if (!QFileInfo::exists(alarmLinesFile()) && !setAlarmLines(kLinesIdle))
        return false;
    d->listener = listenOn(QFile::encodeName(d->devicePath()));
    if (d->listener < 0)
        return false;
    if (::pipe2(d->wake, O_CLOEXEC) != 0) {
        ::close(d->listener);
        d->listener = -1;
        return false;
    }
    d->thread = std::thread([this] { d->loop(); });
    return true;
}

void PowerButtonDriverSim::stop()
{
    if (!d->thread.joinable())
        return;
    // One byte makes the wake pipe readable and ends the loop. After the join no other thread
    // touches connections, so they are closed without the lock.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(d->wake[1], &byte, 1);
    d->thread.join();
    for (const auto &connection : d->connections)
        ::close(connection.first);
    d->connections.clear();
    ::close(d->listener);
    d->listener = -1;
    ::unlink(QFile::encodeName(d->devicePath()).constData());
    ::close(d->wake[0]);
    ::close(d->wake[1]);
    // With the thread joined and the descriptors reset, start() can be called again; registrations
    // and the read count carry over.
    d->wake[0] = d->wake[1] = -1;
}

QList<PowerButtonDriverSim::Registration> PowerButtonDriverSim::registrations() const
{
    std::lock_guard lock(d->mutex);
    return d->registrations;
}

int PowerButtonDriverSim::reads() const
{
    std::lock_guard lock(d->mutex);
    return d->reads;
}

QList<qint64> PowerButtonDriverSim::registeredProcesses() const
{
    // One entry per registered connection: a process that registered on two open connections is
    // listed twice, and raise() signals it twice.
    QList<qint64> registered;
    std::lock_guard lock(d->mutex);
    for (const auto &connection : d->connections)
        if (connection.second.registered)
            registered << connection.second.pid;
    return registered;
}

int PowerButtonDriverSim::raise(quint32 word) const
{
    // Only processes that still hold the device open: a process that ended
    // closed it, and its number may since belong to another.
    int signalled = 0;
    for (const qint64 pid : registeredProcesses())
        signalled += sendInterrupt(pid, word);
    return signalled;
}

bool PowerButtonDriverSim::sendInterrupt(qint64 pid, quint32 word)
{
    if (pid <= 0)
        return false;
    sigval value{};
    // The 32 bits are kept, so a word above 0x7FFFFFFF reaches the receiver as a negative int.
    value.sival_int = int(word);
    return ::sigqueue(pid_t(pid), SIGUSR1, value) == 0;
}

} // namespace sim
