/*
 * Holds one probe record and answers the control messages that read and replace it. routes() ties
 * the two message types to read() and write(), while the other methods let a test set the record,
 * the probe's presence and the write result. Both sides take the same mutex, so they may run on
 * different threads.
 */
#include "ProbeRecordSim.h"

#include "Cpf_Status.h"
#include "Ctl_MsgTypes.h"

namespace sim {

namespace A = Ctl_Args;

ProbeRecordSim::ProbeRecordSim()
{
    // type, serial, unit/model, revision; year, month, the further value,
    // M-mode position; backlash, its step, running time (1 h 2 min 5 s).
    m_record = A::ProbeConfig{"C5-2", "SIM0001", "Convex", "PCB-7", {2024, 6, 10, 128}, {200, 8, 3725}};
}

A::ProbeConfig ProbeRecordSim::record() const
{
    std::lock_guard lock(m_mutex);
    return m_record;
}

void ProbeRecordSim::setRecord(const A::ProbeConfig &record)
{
    std::lock_guard lock(m_mutex);
    m_record = record;
}

void ProbeRecordSim::setProbePresent(bool present)
{
    std::lock_guard lock(m_mutex);
    m_present = present;
}

void ProbeRecordSim::setWriteStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_writeStatus = status;
}

QList<Ctl_Msg> ProbeRecordSim::writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void ProbeRecordSim::clearWrites()
{
    std::lock_guard lock(m_mutex);
    m_writes.clear();
}

std::span<const ProbeRecordSim::Route> ProbeRecordSim::routes()
{
    // Static, because the returned span only points at the table.
    static constexpr Route table[] = {
        {Ctl_MsgTypes::CTL_MSG_GET_PROBE_CONFIG, &ProbeRecordSim::read},
        {Ctl_MsgTypes::CTL_MSG_SET_PROBE_CONFIG, &ProbeRecordSim::write},
    };
    return table;
}

std::optional<Ctl_Msg> ProbeRecordSim::read(const Ctl_Msg &request)
{
    // Starting from the request keeps its other fields in the reply; without a probe only the
    // status is changed.
    Ctl_Msg reply = request;
    std::lock_guard lock(m_mutex);
    if (!m_present) {
        reply.status = CPF_NOT_READY;
        return reply;
    }
    reply.status = CPF_OK;
    A::encode(m_record, reply);
    return reply;
}

std::optional<Ctl_Msg> ProbeRecordSim::write(const Ctl_Msg &request)
{
    Ctl_Msg reply = request;
    std::lock_guard lock(m_mutex);
    // Logged before the outcome is decided, so refused writes appear in writes() too.
    m_writes << request;
    // A missing probe takes precedence over the status set for writes. The record is replaced only
    // on CPF_OK.
    reply.status = m_present ? m_writeStatus : CPF_NOT_READY;
    if (reply.status == CPF_OK)
        m_record = A::decode<A::ProbeConfig>(request);
    return reply;
}

} // namespace sim
