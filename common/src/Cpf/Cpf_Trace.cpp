#include "Cpf_Trace.h"
#include "Cpf_Trace_p.h"
#include "DeviceRoot.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/time.h>
#include <syslog.h>

namespace {

// Not guarded on purpose beyond atomics: two threads racing on the first
// trace both read the same file and store the same level.
std::atomic<int> g_debugLevel{3};
std::atomic<bool> g_debugLevelRead{false};

void readDebugLevelOnce()
{
    if (g_debugLevelRead.load(std::memory_order_acquire))
        return;
    const std::string path = DeviceRoot::path("/etc/debug.level");
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        char buf[8] = {};
        if (std::fread(buf, 1, 4, f) > 0)
            g_debugLevel.store(std::atoi(buf));
        std::fclose(f);
    }
    g_debugLevelRead.store(true, std::memory_order_release);
}

constexpr size_t kTraceBuffer = 1024;

// Writes one complete line with a single stdio call and flushes, so that a
// line reaches the console even when the process dies right after it and
// lines of different threads do not interleave.
void writeLine(const char *text, size_t len)
{
    std::fwrite(text, 1, len, stdout);
    std::fflush(stdout);
}

std::string timePrefix()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    char prefix[48];
    std::snprintf(
        prefix, sizeof prefix, "%8lld.%06lld ", static_cast<long long>(tv.tv_sec), static_cast<long long>(tv.tv_usec));
    return prefix;
}

// The whole text goes to syslog; standard output gets at most 1022 characters.
std::string syslogAndFormat(const char *format, va_list args)
{
    va_list forSyslog;
    va_copy(forSyslog, args);
    vsyslog(LOG_DEBUG, format, forSyslog);
    va_end(forSyslog);

    char buf[kTraceBuffer];
    std::vsnprintf(buf, kTraceBuffer - 1, format, args);
    buf[kTraceBuffer - 1] = '\0';
    return buf;
}

} // namespace

void cpf_traceForgetDebugLevel()
{
    g_debugLevel.store(3);
    g_debugLevelRead.store(false);
}

int cpf_traceDebugLevel()
{
    readDebugLevelOnce();
    return g_debugLevel.load();
}

extern "C" {

int cpf_trace(int level, const char *format, ...)
{
    readDebugLevelOnce();
    if (level > g_debugLevel.load())
        return 0;
    va_list args;
    va_start(args, format);
    std::string line = timePrefix() + syslogAndFormat(format, args);
    va_end(args);
    writeLine(line.data(), line.size());
    return 0;
}

int cpf_ansi_trace(const char *colour, const char *format, ...)
{
    readDebugLevelOnce();
    va_list args;
    va_start(args, format);
    const std::string text = syslogAndFormat(format, args);
    va_end(args);

    std::string line = timePrefix();
    if (colour)
        line += colour;
    line += text;
    if (colour)
        line += "\033[0m\033[0K";
    line += '\n';
    writeLine(line.data(), line.size());
    return 0;
}

void cpf_log(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list forSyslog;
    va_copy(forSyslog, args);
    vsyslog(LOG_ERR, format, forSyslog);
    va_end(forSyslog);

    va_list forSize;
    va_copy(forSize, args);
    const int needed = std::vsnprintf(nullptr, 0, format, forSize);
    va_end(forSize);

    std::string line = "Error: ";
    if (needed > 0) {
        std::string text(static_cast<size_t>(needed) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(needed));
        line += text;
    }
    va_end(args);
    line += '\n';
    writeLine(line.data(), line.size());
}

void cpf_traceRegister(void)
{
}
void cpf_traceUnregister(void)
{
}

} // extern "C"
