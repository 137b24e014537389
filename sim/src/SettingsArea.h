#pragma once

#include "ControlArea.h"

#include <mutex>

namespace sim {

// The settings requests: reading and writing values, limits and a screen
// location's recorded values, putting a setting back to its default, the
// user who is working, and the user and all-settings resets. A write is
// answered with pushes of the new value and limits (while the store says
// so). A reset puts the stored settings back to the values the unit was
// delivered with and pushes each that changed, after its answer (only the
// user reset awaits one), unless resets are refused, when they fail and
// change nothing.
class SettingsArea : public RoutedArea<SettingsArea>
{
public:
    explicit SettingsArea(ControlContext &context);

    static std::span<const Route> routes();

    int user() const;
    void setResetsRefused(bool refused);

private:
    std::optional<Ctl_Msg> setValue(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerValue(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerMetadata(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerLimits(const Ctl_Msg &request);
    std::optional<Ctl_Msg> clearSetting(const Ctl_Msg &request);
    std::optional<Ctl_Msg> setUser(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerUser(const Ctl_Msg &request);
    // The user and all-settings resets.
    std::optional<Ctl_Msg> resetSettings(const Ctl_Msg &request);

    ControlContext &m_context;
    mutable std::mutex m_mutex;
    int m_user = 0;
    bool m_resetsRefused = false;
};

} // namespace sim
