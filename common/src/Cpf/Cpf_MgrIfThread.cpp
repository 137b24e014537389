/*
 * Keeps the process-wide reply wait in one atomic value, set up from the environment at first use
 * and replaceable afterwards.
 */
#include "Cpf_MgrIfThread.h"

#include <atomic>
#include <cstdlib>

namespace {
constexpr uint32_t kDeviceReplyTimeoutMs = 30000;

bool validReplyTimeout(unsigned long ms)
{
    return ms > 0 && ms <= kDeviceReplyTimeoutMs;
}

std::atomic<uint32_t> &replyTimeout()
{
    static std::atomic<uint32_t> timeout{[] {
        if (const char *env = std::getenv("VELTRIN_REPLY_TIMEOUT_MS")) {
            char *end = nullptr;
            const unsigned long value = std::strtoul(env, &end, 10);
            // The whole text must be a number in range: "500" gives 500, while "500ms", "0" and
            // "40000" leave the 30000 ms default.
            if (end != env && *end == '\0' && validReplyTimeout(value))
                return static_cast<uint32_t>(value);
        }
        return kDeviceReplyTimeoutMs;
    }()};
    return timeout;
}
} // namespace

uint32_t Cpf_replyTimeoutMs()
{
    return replyTimeout().load();
}

uint32_t Cpf_setReplyTimeoutMs(uint32_t ms)
{
    if (!validReplyTimeout(ms))
        return replyTimeout().load();
    return replyTimeout().exchange(ms);
}
