#pragma once

#include "ControlArea.h"
#include "SavesArea.h"

#include <mutex>

namespace sim {

// Recording a clip and the cine loop: record start and stop, the record
// status, and the cine-loop save, which flushes the loop to a real clip
// through the saves' writer (its completion rising to 100 as any save's
// does) unless its fault says otherwise.
class CineArea : public RoutedArea<CineArea>
{
public:
    CineArea(ControlContext &context, SavesArea &saves);

    static std::span<const Route> routes();

    // Whether a clip is being recorded (record start until record stop).
    bool recording() const;
    // The argument of the last record start; -1 before one.
    int recordArgument() const;
    // How cine-loop save requests go wrong, for every one until set back to
    // None.
    void setCineloopSaveFault(SaveFault fault);

private:
    // Record start and stop.
    std::optional<Ctl_Msg> record(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerRecordStatus(const Ctl_Msg &request);
    std::optional<Ctl_Msg> saveCineloop(const Ctl_Msg &request);

    ControlContext &m_context;
    SavesArea &m_saves;
    mutable std::mutex m_mutex;
    bool m_recording = false;
    int m_recordArgument = -1;
    SaveFault m_cineloopFault = SaveFault::None;
};

} // namespace sim
