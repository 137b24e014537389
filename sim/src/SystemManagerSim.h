#pragma once

#include "Cpf_IpcMbox.h"

#include <QList>

#include <cstdint>

namespace sim {

// The system manager as the device runs it: it drives the front end's life
// cycle over the front end's mailbox (INIT, START, PING, SHUTDOWN, each an
// 8-byte datagram of a kind and a zero word) and checks the 8-byte answers.
class SystemManagerSim
{
public:
    // frontEndPort: the mailbox port the front end was started with.
    explicit SystemManagerSim(uint16_t frontEndPort, uint32_t frontEndHost = CPF_LOOPBACK_HOST);

    Cpf_Status open();
    Cpf_Status send(Cpf_IpcMsgType kind);
    // The kinds of the answers that arrive within timeoutMs, in order; stops
    // early once count answers came.
    QList<int> answers(int count, int timeoutMs = 3000);

    // INIT then the expected kinds 3 and 1; START and 7, 5; PING and 13;
    // SHUTDOWN and 9. True when exactly those answers came, in order.
    bool init(int timeoutMs = 3000);
    bool start(int timeoutMs = 30000);
    bool ping(int timeoutMs = 3000);
    bool shutdown(int timeoutMs = 3000);

private:
    bool exchange(Cpf_IpcMsgType kind, const QList<int> &expected, int timeoutMs);

    Cpf_IpcMbox<int32_t> m_mailbox;
    uint16_t m_frontEndPort;
    uint32_t m_frontEndHost;
};

} // namespace sim
