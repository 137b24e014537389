#include "Cpf_MgrIfThread.h"

#include <cstdlib>

uint32_t Cpf_replyTimeoutMs()
{
    static const uint32_t timeout = [] {
        if (const char *env = std::getenv("VELTRIN_REPLY_TIMEOUT_MS")) {
            char *end = nullptr;
            const unsigned long value = std::strtoul(env, &end, 10);
            if (end != env && *end == '\0' && value > 0 && value <= 30000)
                return static_cast<uint32_t>(value);
        }
        return uint32_t(30000);
    }();
    return timeout;
}
