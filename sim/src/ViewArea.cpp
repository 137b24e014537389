#include "ViewArea.h"

#include "Cpf_Status.h"
#include "Ctl_MsgTypes.h"
#include "SettingsStore.h"

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

ViewArea::ViewArea(ControlContext &context) : m_context(context)
{
}

QList<int> ViewArea::kinds() const
{
    return {T::CTL_MSG_VIEW_MODE_SET, T::CTL_MSG_SET_ROI, T::CTL_MSG_SET_ZOOM, T::CTL_MSG_DSP_DRAW_CIRCLE};
}

std::optional<Ctl_Msg> ViewArea::answer(const Ctl_Msg &request)
{
    Ctl_Msg reply = request;
    reply.status = CPF_OK;
    switch (request.type) {
    case T::CTL_MSG_VIEW_MODE_SET: {
        SettingsStore &settings = m_context.settings();
        const bool push = settings.pushAfterSet();
        const A::ViewMode view = A::decode<A::ViewMode>(request);
        settings.setValue(SettingsStore::idOf("VIEW_MODE"), QByteArray::number(view.mode), push);
        settings.setValue(SettingsStore::idOf("FULLSCREEN"), view.fullscreen ? "1" : "0", push);
        return Ctl_MsgAwaitsReply(request.type) ? std::optional<Ctl_Msg>(reply) : std::nullopt;
    }
    case T::CTL_MSG_SET_ROI: {
        std::lock_guard lock(m_mutex);
        m_roiRequests << A::decode<A::Roi>(request).words;
        return Ctl_MsgAwaitsReply(request.type) ? std::optional<Ctl_Msg>(reply) : std::nullopt;
    }
    case T::CTL_MSG_SET_ZOOM: {
        std::lock_guard lock(m_mutex);
        m_zoomArea = A::decode<A::Area>(request).rect();
        return Ctl_MsgAwaitsReply(request.type) ? std::optional<Ctl_Msg>(reply) : std::nullopt;
    }
    case T::CTL_MSG_DSP_DRAW_CIRCLE: return drawCircle(request);
    default: return std::nullopt;
    }
}

void ViewArea::clearRoiRequests()
{
    std::lock_guard lock(m_mutex);
    m_roiRequests.clear();
}

Ctl_Msg ViewArea::drawCircle(const Ctl_Msg &request)
{
    const A::Circle circle = A::decode<A::Circle>(request);
    Ctl_Msg reply = request;
    std::lock_guard lock(m_mutex);
    reply.status = m_circleStatus;
    if (m_circleStatus != 0)
        return reply;
    const auto samePlace = [&circle](const A::Circle &drawn) {
        return drawn.a == circle.a && drawn.b == circle.b && drawn.c == circle.c;
    };
    m_circles.removeIf(samePlace);
    if (circle.d != 0)
        m_circles << circle;
    return reply;
}

QList<Ctl_Args::Circle> ViewArea::drawnCircles() const
{
    std::lock_guard lock(m_mutex);
    return m_circles;
}

void ViewArea::setCircleStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_circleStatus = status;
}

QRect ViewArea::zoomArea() const
{
    std::lock_guard lock(m_mutex);
    return m_zoomArea;
}

QList<std::array<int32_t, 4>> ViewArea::roiRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_roiRequests;
}

} // namespace sim
