#pragma once

#include "Cpf_MgrIfThread.h"

#include <cstdint>

// While it lives, every mailbox client of the process (the control
// manager's, the Bluetooth daemon's) gives up on a reply after kMs: for a
// test that leaves a request unanswered on purpose, or talks to a port where
// nobody answers, so that each such request costs half a second. Everywhere
// else a test keeps the device's long wait: a stand-in in the test's own
// process answers, however long a loaded machine keeps it from doing so.
// Header only: the test links the mailbox layer itself.
class ShortReplyWait
{
public:
    static constexpr uint32_t kMs = 500;

    explicit ShortReplyWait(uint32_t ms = kMs) : m_before(Cpf_setReplyTimeoutMs(ms)) {}
    ~ShortReplyWait() { Cpf_setReplyTimeoutMs(m_before); }

    ShortReplyWait(const ShortReplyWait &) = delete;
    ShortReplyWait &operator=(const ShortReplyWait &) = delete;

private:
    uint32_t m_before;
};
