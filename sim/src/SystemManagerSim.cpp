/*
 * Plays the system manager towards the front end: sends one message kind, collects the kinds that
 * come back and compares them with the expected list. The four public steps differ only in the
 * kind sent and the answers expected, and all run through exchange. They share one mailbox, which
 * open() opens.
 */
#include "SystemManagerSim.h"

#include "CpfLog.h"

#include <QDeadlineTimer>

namespace sim {

SystemManagerSim::SystemManagerSim(uint16_t frontEndPort, uint32_t frontEndHost)
    : m_mailbox(0, CPF_LOOPBACK_HOST), m_frontEndPort(frontEndPort), m_frontEndHost(frontEndHost)
{
    m_mailbox.setPeer(frontEndHost, frontEndPort);
}

Cpf_Status SystemManagerSim::open()
{
    return m_mailbox.open();
}

Cpf_Status SystemManagerSim::send(Cpf_IpcMsgType kind)
{
    return m_mailbox.send(Cpf_IpcMsg<int32_t>(kind), m_frontEndHost, m_frontEndPort);
}

QList<int> SystemManagerSim::answers(int count, int timeoutMs)
{
    QList<int> kinds;
    // One deadline covers all the answers together: of 1000 ms, a first answer after 700 ms leaves
    // 300 ms for the second.
    const QDeadlineTimer deadline(timeoutMs);
    while (kinds.size() < count) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        Cpf_IpcMsg<int32_t> answer;
        // A failed or timed-out receive ends the wait, and the kinds gathered so far are returned.
        if (m_mailbox.receive(answer, uint32_t(left)) != CPF_OK)
            break;
        kinds << answer.type();
    }
    return kinds;
}

bool SystemManagerSim::exchange(Cpf_IpcMsgType kind, const QList<int> &expected, int timeoutMs)
{
    if (send(kind) != CPF_OK)
        return false;
    const QList<int> got = answers(int(expected.size()), timeoutMs);
    // Order and number both count, so a missing answer shows up as a shorter list and fails here
    // too.
    if (got != expected) {
        CpfLog log(CpfLog::ERROR, "SystemManagerSim", Q_FUNC_INFO, __LINE__);
        log << Cpf_IpcMsgTypeNameOrLog(kind) << " answered with";
        for (int k : got)
            log << " " << k;
        log << ", expected";
        for (int k : expected)
            log << " " << k;
        return false;
    }
    return true;
}

bool SystemManagerSim::init(int timeoutMs)
{
    return exchange(CPF_IPC_MSG_INIT, {3, CPF_IPC_MSG_INIT_COMP}, timeoutMs);
}

bool SystemManagerSim::start(int timeoutMs)
{
    return exchange(CPF_IPC_MSG_START, {7, CPF_IPC_MSG_START_COMP}, timeoutMs);
}

bool SystemManagerSim::ping(int timeoutMs)
{
    return exchange(CPF_IPC_MSG_PING, {CPF_IPC_MSG_PING_ACK}, timeoutMs);
}

bool SystemManagerSim::shutdown(int timeoutMs)
{
    return exchange(CPF_IPC_MSG_SHUTDOWN, {CPF_IPC_MSG_SHUTDOWN_COMP}, timeoutMs);
}

} // namespace sim
