/*
 * Handles four view requests and keeps what they asked for. The view mode goes into the shared
 * settings store, while zoom, regions and circles stay in members that the handlers and the
 * accessors touch only under m_mutex, so another thread can read them while requests are served.
 * drawCircle() returns its reply directly; the other handlers pass theirs through ifAwaited().
 */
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

std::span<const ViewArea::Route> ViewArea::routes()
{
    static constexpr Route table[] = {
        {T::CTL_MSG_VIEW_MODE_SET, &ViewArea::setViewMode},
        {T::CTL_MSG_SET_ROI, &ViewArea::setRoi},
        {T::CTL_MSG_SET_ZOOM, &ViewArea::setZoom},
        {T::CTL_MSG_DSP_DRAW_CIRCLE, &ViewArea::drawCircle},
    };
    return table;
}

std::optional<Ctl_Msg> ViewArea::setViewMode(const Ctl_Msg &request)
{
    SettingsStore &settings = m_context.settings();
    // Read once, so both values written below are pushed, or not, alike.
    const bool push = settings.pushAfterSet();
    const A::ViewMode view = A::decode<A::ViewMode>(request);
    settings.setValue(SettingsStore::idOf("VIEW_MODE"), QByteArray::number(view.mode), push);
    settings.setValue(SettingsStore::idOf("FULLSCREEN"), view.fullscreen ? "1" : "0", push);
    return ifAwaited(done(request));
}

std::optional<Ctl_Msg> ViewArea::setRoi(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    // Requests are collected, repeats included, until cleared; the zoom area below is simply
    // replaced.
    m_roiRequests << A::decode<A::Roi>(request).words;
    return ifAwaited(done(request));
}

std::optional<Ctl_Msg> ViewArea::setZoom(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    m_zoomArea = A::decode<A::Area>(request).rect();
    return ifAwaited(done(request));
}

void ViewArea::clearRoiRequests()
{
    std::lock_guard lock(m_mutex);
    m_roiRequests.clear();
}

std::optional<Ctl_Msg> ViewArea::drawCircle(const Ctl_Msg &request)
{
    const A::Circle circle = A::decode<A::Circle>(request);
    // The reply carries the request's own content back with only the status changed.
    Ctl_Msg reply = request;
    std::lock_guard lock(m_mutex);
    reply.status = m_circleStatus;
    // Leaves before the list is touched, so a refused request has no effect.
    if (m_circleStatus != 0)
        return reply;
    const auto samePlace = [&circle](const A::Circle &drawn) {
        return drawn.a == circle.a && drawn.b == circle.b && drawn.c == circle.c;
    };
    // Removing first serves both cases. Three requests with the same a, b and c, and with d of
    // 128, 128 and 0, leave one, one and no circle.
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
    // Holds for each later circle request until it is set again.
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
