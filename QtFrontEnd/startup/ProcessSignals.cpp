/*
 * Ends the process on termination signals and leaves a record on crashes.
 * installQtSignalHandlers() prepares the file paths, the UTC offset and the unwinder, then
 * installs the handlers, which read that prepared state from the globals below. A termination
 * signal exits directly until enableShutdownThroughEventLoop() has set up the socket pair; after
 * that the handler sends one byte and the event loop does the rest. Crash records are formatted in
 * a fixed buffer on the stack, whereas the backtrace for unhandled exceptions runs in ordinary
 * context and uses stdio and the heap.
 */
#include "ProcessSignals.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "StoredFiles.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int kMaxFrames = 50;

// Prepared before any signal can arrive: a handler may not allocate.
std::string g_crashFile;
std::string g_exceptionFile;
// Seconds east of UTC, so 3600 for UTC+1; stays 0 when the local time cannot be determined at
// install time.
long g_utcOffsetSeconds = 0;
// Set last in enableShutdownThroughEventLoop(), so a handler that sees it finds the pair and its
// notifier in place.
volatile sig_atomic_t g_eventLoopRuns = 0;
// The handler writes to [1] and the notifier reads from [0]; -1 means the pair has not been
// created.
int g_shutdownPipe[2] = {-1, -1};

// ---- async-signal-safe formatting ----

struct Buffer {
    char data[512];
    size_t used = 0;
    // Text that no longer fits in the 512 bytes is cut off; no terminator is stored, because
    // writeTo() goes by the length.
    void add(const char *text)
    {
        while (*text && used < sizeof data)
            data[used++] = *text++;
    }
    // Takes the low 32 bits from the right, one hex digit for each 4 bits, with leading zeros:
    // 0x1234 gives "00001234".
    void addHex8(unsigned long value)
    {
        char digits[9];
        for (int i = 7; i >= 0; --i) {
            digits[i] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        }
        digits[8] = '\0';
        add(digits);
    }
    void addDecimal(long value, int width = 0)
    {
        char digits[24];
        int n = 0;
        bool negative = value < 0;
        // Negating in unsigned arithmetic also works for the smallest long, whose positive
        // counterpart does not fit in a long.
        unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v && n < 22);
        // The digits are collected last one first, so the padding zeros go at the end here and
        // come out in front: 7 with width 2 is stored as '7', '0' and printed as "07".
        while (n < width)
            digits[n++] = '0';
        if (negative)
            add("-");
        while (n)
            data[used < sizeof data ? used++ : used - 1] = digits[--n];
    }
    // write() may take just a part of the data, so the loop continues from where it stopped; an
    // error or a zero result drops the rest.
    void writeTo(int fd) const
    {
        size_t done = 0;
        while (done < used) {
            const ssize_t n = ::write(fd, data + done, used - done);
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }
};

// Local time from the offset captured at install time: localtime() takes
// locks and may read files, which a crash handler must not.
void addLocalTime(Buffer &out)
{
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        out.add("unknown time");
        return;
    }
    const long long t = now.tv_sec + g_utcOffsetSeconds;
    long long days = t / 86400;
    long long secs = t % 86400;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder: -1 second
    // gives day 0 and -1, corrected here to day -1 and 86399.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Counts in eras of 400 years (146097 days) from 0000-03-01, with years starting in March so
    // that the leap day falls at the end. For 1970-01-01 days is 719468: era 4, day of era 135080,
    // year of era 369, day of year 306, month index 10, which gives day 1, month 1 and year 369 +
    // 1600 + 1 = 1970.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began in the previous calendar
    // year, hence the extra 1.
    const long long year = yoe + era * 400 + (month <= 2);
    out.addDecimal(long(year), 4);
    out.add("-");
    out.addDecimal(long(month), 2);
    out.add("-");
    out.addDecimal(long(day), 2);
    out.add(" ");
    out.addDecimal(long(secs / 3600), 2);
    out.add(":");
    out.addDecimal(long(secs / 60 % 60), 2);
    out.add(":");
    out.addDecimal(long(secs % 60), 2);
}

const char *crashSignalName(int signal)
{
    switch (signal) {
    case SIGQUIT: return "SIGQUIT";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGSEGV: return "SIGSEGV";
    case SIGSYS: return "SIGSYS";
    default: return "UNKNOWN";
    }
}

// Reads the interrupted instruction's address from the saved registers; 0 without a context or on
// another processor.
unsigned long programCounter(void *context)
{
    if (!context)
        return 0;
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__arm__)
    return static_cast<unsigned long>(uc->uc_mcontext.arm_pc);
#elif defined(__aarch64__)
    return static_cast<unsigned long>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

std::string recordFile(const char *name)
{
    const std::string folder = StoredFiles::rootDir().toStdString() + "/.local_system/";
    return DeviceRoot::path((folder + name).c_str());
}

void captureUtcOffset()
{
    tzset();
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local))
        g_utcOffsetSeconds = local.tm_gmtoff;
}

// A failure is logged for SIGTERM and SIGINT alone; the process carries on either way.
void installOne(int signal, void (*handler)(int, siginfo_t *, void *), int flags)
{
    struct sigaction action {
    };
    action.sa_sigaction = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | flags;
    if (sigaction(signal, &action, nullptr) != 0) {
        if (signal == SIGTERM)
            CPF_LOG(ERROR, "main") << "Failed to register signal handler for SIGTERM - " << std::strerror(errno);
        else if (signal == SIGINT)
            CPF_LOG(ERROR, "main") << "Failed to register signal handler for SIGINT - " << std::strerror(errno);
    }
}

} // namespace

void installQtSignalHandlers()
{
    g_crashFile = recordFile("qt_stack_trace");
    g_exceptionFile = recordFile("stack_trace");
    captureUtcOffset();
    // The first backtrace() loads the unwinder, which allocates; do it now
    // rather than in a crash.
    void *frames[2];
    backtrace(frames, 2);

    // A write to a pipe or socket whose reader has gone fails with EPIPE
    // instead of ending the process (a log reader that died, a peer gone).
    // Qt's network sockets used to set this for the whole process; the front
    // end has none of them any more, so it is set here, once.
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, nullptr) != 0)
        CPF_LOG(ERROR, "main") << "Failed to ignore SIGPIPE - " << std::strerror(errno);

    // No SA_RESTART here, so a blocking call that the signal interrupts can return with EINTR
    // instead of resuming.
    installOne(SIGTERM, qtSignalAction, 0);
    installOne(SIGINT, qtSignalAction, 0);
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGQUIT})
        installOne(signal, qtCrashSignalAction, SA_RESTART);
}

void qtSignalAction(int signal, siginfo_t *, void *)
{
    // Both conditions must hold, or the byte would reach no reader and the signal would have no
    // effect.
    if (g_eventLoopRuns && g_shutdownPipe[1] >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // Nothing useful can be done about a failed write inside the handler, so its result is
        // dropped.
        [[maybe_unused]] const ssize_t n = ::write(g_shutdownPipe[1], &number, 1);
        return;
    }
    // Before the event loop: end here, with raw writes only.
    Buffer line;
    line.add("DEBUG: [main]: QT SHUTDOWN SIGNAL: ");
    line.addDecimal(signal);
    line.add("\n");
    line.writeTo(STDOUT_FILENO);
    _exit(0);
}

void qtCrashSignalAction(int signal, siginfo_t *info, void *context)
{
    // The path was built at install time because building a string here could allocate. O_APPEND
    // keeps earlier records, and O_SYNC has each write reach the storage before the process ends.
    const int fd = ::open(g_crashFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_SYNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        Buffer record;
        record.add("\n-- ");
        addLocalTime(record);
        record.add(" -----------------------------------------------------------------------\n");
        record.add("\nQT CRASH signal=");
        record.add(crashSignalName(signal));
        record.add(" pid=0x");
        record.addHex8(static_cast<unsigned long>(::getpid()));
        record.add(" pc=0x");
        record.addHex8(programCounter(context));
        record.add(" addr=0x");
        record.addHex8(info ? reinterpret_cast<unsigned long>(info->si_addr) : 0);
        record.add("\nRaw backtrace:\n");
        // Written before the stack is walked, so signal, pc and address are on file even if
        // unwinding a damaged stack fails.
        record.writeTo(fd);
        void *frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        // Writes straight to the descriptor, unlike backtrace_symbols(), which allocates its
        // result.
        backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // Skips exit handlers and static destructors, which could touch the state that caused the
    // crash.
    _exit(1);
}

void enableShutdownThroughEventLoop()
{
    // A second call keeps the existing pair and notifier.
    if (g_shutdownPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_shutdownPipe) != 0) {
        CPF_LOG(ERROR, "main") << "no shutdown pipe: " << std::strerror(errno);
        return;
    }
    // The application is the parent and deletes the notifier with itself, so it must exist before
    // this call.
    auto *notifier = new QSocketNotifier(g_shutdownPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        unsigned char number = 0;
        if (::read(g_shutdownPipe[0], &number, 1) != 1)
            return;
        // Logging is possible here because this runs in the event loop, not in the handler.
        CPF_LOG(DEBUG, "main") << "QT SHUTDOWN SIGNAL: " << int(number);
        QCoreApplication::exit(0);
    });
    g_eventLoopRuns = 1;
}

void logUnhandledExceptionBacktrace()
{
    void *frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Falls back to building the path when installQtSignalHandlers() has not run yet.
    const std::string path = g_exceptionFile.empty() ? recordFile("stack_trace") : g_exceptionFile;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // From here the stream owns the descriptor: fclose() closes both, and fd is closed by hand
    // only if fdopen() fails.
    FILE *file = ::fdopen(fd, "a");
    if (!file) {
        ::close(fd);
        return;
    }
    char line[256];
    std::fputs("\n", file);
    char when[64] = "unknown time";
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(line, 128, "-- %s --------------------------------------------------\n", when);
    std::fputs(line, file);
    std::fputs("Unhandled exception backtrace:\n", file);
    for (int i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<unsigned long>(frames[i]);
        Dl_info info{};
        if (!dladdr(frames[i], &info)) {
            std::snprintf(line, sizeof line, "  0x%08lx %s %s\n", address, "unknown", "unknown");
        } else {
            const char *object = info.dli_fname ? info.dli_fname : "unknown";
            int status = -1;
            char *demangled = info.dli_sname ? abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status) : nullptr;
            // Prefers the demangled C++ name, then the raw symbol (a C name does not demangle),
            // then "unknown".
            const char *symbol = status == 0 && demangled ? demangled : (info.dli_sname ? info.dli_sname : "unknown");
            // With a known symbol start the distance into it is added: address 0x1050 in a
            // function at 0x1000 ends in "+0x50".
            if (info.dli_saddr)
                std::snprintf(line, sizeof line, "  0x%08lx %s %s+0x%lx\n", address, object, symbol,
                    address - reinterpret_cast<unsigned long>(info.dli_saddr));
            else
                std::snprintf(line, sizeof line, "  0x%08lx %s %s\n", address, object, symbol);
            std::free(demangled);
        }
        std::fputs(line, file);
    }
    std::fclose(file);
}
