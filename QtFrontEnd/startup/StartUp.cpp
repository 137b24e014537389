/*
 * Prepares the process before the user interface starts and carries Qt's messages into the system
 * log. The command line becomes a port and a host address, or nothing if the port is unusable.
 * Another function blocks on a FIFO until the video side reports that it runs, and two more adjust
 * process-wide limits on open files and heaps. They share no state in this code; each reports
 * through its return value, the trace or the log.
 */
#include "StartUp.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace StartUp {

namespace {
void traceUsage(const QString &program)
{
    cpf_trace(0, "TRACE: Missing required argument:\n");
    cpf_trace(0, "TRACE: Usage:\n");
    cpf_trace(0, "TRACE:     %s <mboxPort>\n", program.toLocal8Bit().constData());
    cpf_trace(0, "TRACE:   where mboxPort is the IP port used by the mailbox\n");
}

// A dotted IPv4 address: parts 0 to 3 weighted 0x1000000, 0x10000, 0x100
// and 1; a part that is no number counts as 0. Fewer than four parts is no
// address.
std::optional<uint32_t> dottedAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 4)
        return std::nullopt;
    const uint32_t weights[4] = {0x1000000u, 0x10000u, 0x100u, 1u};
    uint32_t address = 0;
    for (int i = 0; i < 4; ++i)
        address += static_cast<uint32_t>(parts[i].toInt()) * weights[i];
    return address;
}
} // namespace

std::optional<CommandLine> parseCommandLine(const QStringList &arguments)
{
    bool isNumber = false;
    const uint port = arguments.size() >= 2 ? arguments[1].toUInt(&isNumber) : 0;
    // A port that is no number would open no mailbox at all: the system
    // manager could never start the screen. Treated like a missing one.
    if (arguments.size() < 2 || !isNumber) {
        // value(0) yields an empty string when the list is empty, where arguments[0] would be out
        // of range.
        traceUsage(arguments.value(0));
        return std::nullopt;
    }
    CommandLine line;
    line.mailboxPort = static_cast<uint16_t>(port & 0xFFFF);
    // Stopping one short keeps arguments[i + 1] valid, so a trailing "--host" without an address
    // is passed over. If the option is repeated, the last valid address wins.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--host") && arguments[i] != QLatin1String("-host"))
            continue;
        if (const std::optional<uint32_t> address = dottedAddress(arguments[i + 1])) {
            line.controlManagerHost = *address;
            cpf_trace(0, "TRACE: sending to config manager at 0x%08X\n", line.controlManagerHost);
        } else {
            CPF_LOG(ERROR, "main") << "ignoring --host " << arguments[i + 1] << ": not a dotted IPv4 address";
        }
    }
    return line;
}

void waitForVideoPipeline()
{
    const std::string fifo = DeviceRoot::path("/tmp/qtstartup");
    struct stat st {
    };
    // lstat() does not follow links, so any entry of that name counts as present, even a dangling
    // link.
    if (::lstat(fifo.c_str(), &st) == 0)
        return; // a restart while the video pipeline runs: nothing to wait for

    CPF_LOG(WARN, "main") << "Waiting for framebuffer OMX initialization...";
    ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0666) != 0) {
        CPF_LOG(ERROR, "main") << "Failed to open wait FIFO!";
        return;
    }
    ::chmod(fifo.c_str(), 0666); // whatever the umask, the pipeline must open it
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC); // blocks until the pipeline opens it
    CPF_LOG(DEBUG, "main") << "QtFrontEnd: waiting for /tmp/qtstartup RUN";
    if (fd >= 0) {
        for (;;) {
            char text[16] = {};
            const ssize_t n = ::read(fd, text, sizeof text);
            // Text that does not start with "RUN" is discarded and the wait goes on.
            if (n >= 3 && std::memcmp(text, "RUN", 3) == 0)
                break;
            // Once a writer has closed the FIFO, read() returns 0 at once instead of blocking; the
            // pause keeps the loop from spinning until the next writer.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::close(fd);
    }
    CPF_LOG(DEBUG, "main") << "Qt is beginning.";
}

bool raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    // Raising the soft limit as far as the hard one needs no privilege.
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

bool shareOneHeap()
{
#if defined(__GLIBC__)
    // mallopt() returns 1 on success and 0 on failure.
    return ::mallopt(M_ARENA_MAX, 1) == 1;
#else
    return true;
#endif
}

} // namespace StartUp

void qtMessageToCpfLog(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    CpfLog::Severity severity;
    switch (type) {
    case QtDebugMsg: severity = CpfLog::DEBUG; break;
    case QtWarningMsg: severity = CpfLog::WARN; break;
    case QtCriticalMsg: severity = CpfLog::ERROR; break;
    case QtFatalMsg: severity = CpfLog::FATAL; break;
    default: severity = CpfLog::VERB; break;
    }
    // For "[main.cpp:42] text" close is 12, and the 11 characters between the brackets split into
    // "main.cpp" and "42". Empty brackets, or a prefix that does not split into exactly two parts,
    // fall through to the fixed source location below.
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (text.startsWith(QLatin1Char('[')) && close > 1) {
        const QStringList parts = text.mid(1, close - 1).split(QLatin1Char(':'));
        if (parts.size() == 2) {
            // Held in a local variable so that the pointer from constData() stays valid while the
            // message is logged.
            const QByteArray file = parts[0].toUtf8();
            CpfLog(severity, file.constData(), nullptr, parts[1].toInt()) << text;
            return;
        }
    }
    CpfLog(severity, "main.cpp", "void qtMessageToCpfLog(QtMsgType, const char*)", 356) << text;
}
