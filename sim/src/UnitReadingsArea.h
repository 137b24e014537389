#pragma once

#include "ControlArea.h"

namespace sim {

// The unit's readings that stay as they are: the power monitor of a unit on
// battery, the FPGA's identity, no probe interrupt pending, not streaming.
class UnitReadingsArea : public RoutedArea<UnitReadingsArea>
{
public:
    static std::span<const Route> routes();

private:
    std::optional<Ctl_Msg> answerPowerMonitor(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerFpgaDna(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerProbeInterrupts(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerStreaming(const Ctl_Msg &request);
};

} // namespace sim
