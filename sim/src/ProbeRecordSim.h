#pragma once

#include "ControlArea.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_Msg.h"

#include <QList>

#include <mutex>
#include <optional>

namespace sim {

// The identity and calibration record the connected probe carries, as the
// control manager reads and writes it: the probe-config read answers it,
// the probe-config write replaces it. Without a probe the read is answered
// with a non-zero status and no record; a write can be made to fail.
class ProbeRecordSim : public RoutedArea<ProbeRecordSim>
{
public:
    // Seeded as the convex probe the unit starts with.
    ProbeRecordSim();

    Ctl_Args::ProbeConfig record() const;
    void setRecord(const Ctl_Args::ProbeConfig &record);
    void setProbePresent(bool present);
    // The status answering writes (0 unless set); a refused write changes
    // nothing.
    void setWriteStatus(int status);
    // Every write received, whole, in order.
    QList<Ctl_Msg> writes() const;
    void clearWrites();

    // The probe-config read and write.
    static std::span<const Route> routes();

private:
    std::optional<Ctl_Msg> read(const Ctl_Msg &request);
    std::optional<Ctl_Msg> write(const Ctl_Msg &request);

    mutable std::mutex m_mutex;
    Ctl_Args::ProbeConfig m_record;
    bool m_present = true;
    int m_writeStatus = 0;
    QList<Ctl_Msg> m_writes;
};

} // namespace sim
