#pragma once

#include "ControlArea.h"

namespace sim {

// The unit's readings that stay as they are: the power monitor of a unit on
// battery, the FPGA's identity, no probe interrupt pending, not streaming.
class UnitReadingsArea : public ControlArea
{
public:
    QList<int> kinds() const override;
    std::optional<Ctl_Msg> answer(const Ctl_Msg &request) override;
};

} // namespace sim
