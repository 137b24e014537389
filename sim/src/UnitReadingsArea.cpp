/*
 * Answers four kinds of read request with fixed readings. The table from routes() pairs each
 * message type with the method that answers it, and each method encodes its values into the reply
 * that done() makes from the request. The class keeps no state of its own, so the order of the
 * requests does not matter.
 */
#include "UnitReadingsArea.h"

#include "Cpf_Status.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

std::span<const UnitReadingsArea::Route> UnitReadingsArea::routes()
{
    // Static storage keeps the table alive after the return; the span handed out only points at
    // it.
    static constexpr Route table[] = {
        {T::CTL_MSG_POWER_MONITOR, &UnitReadingsArea::answerPowerMonitor},
        {T::CTL_MSG_GET_FPGA_DNA, &UnitReadingsArea::answerFpgaDna},
        {T::CTL_MSG_CHECK_PROBE_REGISTER, &UnitReadingsArea::answerProbeInterrupts},
        {T::CTL_MSG_STREAMING_GET, &UnitReadingsArea::answerStreaming},
    };
    return table;
}

// Plausible readings of a unit on battery.
std::optional<Ctl_Msg> UnitReadingsArea::answerPowerMonitor(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    A::encode(A::PowerReadings{11800, 850, 76, 31, 5000, 3300}, reply);
    return reply;
}

std::optional<Ctl_Msg> UnitReadingsArea::answerFpgaDna(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    A::encode(A::FpgaDna{{0x1A2B, 0x1A2C, 0x1A2D, 0x1A2E}}, reply);
    return reply;
}

std::optional<Ctl_Msg> UnitReadingsArea::answerProbeInterrupts(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    A::encode(A::ProbeInterrupts{0, 0}, reply);
    return reply;
}

std::optional<Ctl_Msg> UnitReadingsArea::answerStreaming(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    A::encode(A::Switch{false}, reply);
    return reply;
}

} // namespace sim
