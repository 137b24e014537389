#include "UnitReadingsArea.h"

#include "Cpf_Status.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

QList<int> UnitReadingsArea::kinds() const
{
    return {
        T::CTL_MSG_POWER_MONITOR, T::CTL_MSG_GET_FPGA_DNA, T::CTL_MSG_CHECK_PROBE_REGISTER, T::CTL_MSG_STREAMING_GET};
}

std::optional<Ctl_Msg> UnitReadingsArea::answer(const Ctl_Msg &request)
{
    Ctl_Msg reply = request;
    reply.status = CPF_OK;
    switch (request.type) {
    case T::CTL_MSG_POWER_MONITOR:
        // Plausible readings of a unit on battery.
        A::encode(A::PowerReadings{11800, 850, 76, 31, 5000, 3300}, reply);
        return reply;
    case T::CTL_MSG_GET_FPGA_DNA: A::encode(A::FpgaDna{{0x1A2B, 0x1A2C, 0x1A2D, 0x1A2E}}, reply); return reply;
    case T::CTL_MSG_CHECK_PROBE_REGISTER: A::encode(A::ProbeInterrupts{0, 0}, reply); return reply;
    case T::CTL_MSG_STREAMING_GET: A::encode(A::Switch{false}, reply); return reply;
    default: return std::nullopt;
    }
}

} // namespace sim
