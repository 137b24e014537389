#pragma once

#include "ControlArea.h"
#include "Ctl_MsgLayouts.h"

#include <QList>
#include <QRect>

#include <array>
#include <mutex>

namespace sim {

// How the image is viewed and drawn on: the view mode (which changes the
// view mode and full screen as the unit would, pushed like a write), the
// zoomed area, the colour boxes asked for and the circles drawn into the
// image.
class ViewArea : public RoutedArea<ViewArea>
{
public:
    explicit ViewArea(ControlContext &context);

    static std::span<const Route> routes();

    // The image area the last zoom request asked for.
    QRect zoomArea() const;
    // The colour boxes the region requests asked for, in order, as the
    // requests carried them.
    QList<std::array<int32_t, 4>> roiRequests() const;
    void clearRoiRequests();
    // The circles the image shows: a request of level 128 draws one (again
    // at the same place and radius: once), level 0 removes the one at that
    // place and radius. Answered with status (0 unless set); a refused
    // request changes nothing.
    QList<Ctl_Args::Circle> drawnCircles() const;
    void setCircleStatus(int status);

private:
    std::optional<Ctl_Msg> setViewMode(const Ctl_Msg &request);
    std::optional<Ctl_Msg> setRoi(const Ctl_Msg &request);
    std::optional<Ctl_Msg> setZoom(const Ctl_Msg &request);
    std::optional<Ctl_Msg> drawCircle(const Ctl_Msg &request);

    ControlContext &m_context;
    mutable std::mutex m_mutex;
    QRect m_zoomArea;
    QList<std::array<int32_t, 4>> m_roiRequests;
    QList<Ctl_Args::Circle> m_circles;
    int m_circleStatus = 0;
};

} // namespace sim
