/*
 * Turns settings requests into calls on the shared SettingsStore and builds their answers.
 * Handlers that name a setting check its id through knownSetting before touching the store. A
 * handler returns its reply, or nothing when no answer is due or when it has already sent one
 * itself. The mutex here guards just the working user and the reset refusal flag; the store locks
 * its own data.
 */
#include "SettingsArea.h"

#include "Cfg_Settings.h"
#include "Cpf_Status.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "SettingsStore.h"

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

SettingsArea::SettingsArea(ControlContext &context) : m_context(context)
{
}

std::span<const SettingsArea::Route> SettingsArea::routes()
{
    static constexpr Route table[] = {
        {T::CFG_MSG_SET, &SettingsArea::setValue},
        {T::CFG_MSG_GET, &SettingsArea::answerValue},
        {T::CFG_MSG_GET_METADATA, &SettingsArea::answerMetadata},
        {T::CFG_MSG_GET_LIMITS, &SettingsArea::answerLimits},
        {T::CFG_MSG_CLEAR_SETTING, &SettingsArea::clearSetting},
        {T::CFG_MSG_SET_USER, &SettingsArea::setUser},
        {T::CFG_MSG_GET_USER, &SettingsArea::answerUser},
        {T::CTL_MSG_RESET_USER_SETTINGS, &SettingsArea::resetSettings},
        {T::CTL_MSG_RESET_ALL_SETTINGS, &SettingsArea::resetSettings},
    };
    return table;
}

namespace {
// The setting a request names, when it is one.
std::optional<int> knownSetting(const Ctl_Msg &request)
{
    const int id = A::decode<A::Setting>(request).id;
    // LAST_SETTING is itself out of range, matching the ids the store seeds.
    return id >= 0 && id < Cfg_Settings::LAST_SETTING ? std::optional(id) : std::nullopt;
}

Ctl_Msg unknownSetting(const Ctl_Msg &request)
{
    // The request is echoed with its type and contents unchanged, and only the status tells the
    // failure.
    Ctl_Msg reply = request;
    reply.status = CPF_INV_VAL;
    return reply;
}
} // namespace

std::optional<Ctl_Msg> SettingsArea::setValue(const Ctl_Msg &request)
{
    SettingsStore &settings = m_context.settings();
    const A::SettingWrite write = A::decode<A::SettingWrite>(request);
    // A bad id or a missing value is dropped without an answer, so the sender sees no push either.
    if (knownSetting(request) && write.value) {
        settings.setValue(write.id, *write.value);
        if (settings.pushAfterSet()) {
            settings.pushValue(write.id);
            settings.pushLimits(write.id);
        }
    }
    return std::nullopt;
}

std::optional<Ctl_Msg> SettingsArea::answerValue(const Ctl_Msg &request)
{
    const std::optional<int> id = knownSetting(request);
    return id ? m_context.settings().valueMessage(request.type, *id) : unknownSetting(request);
}

std::optional<Ctl_Msg> SettingsArea::answerMetadata(const Ctl_Msg &request)
{
    const std::optional<int> id = knownSetting(request);
    if (!id)
        return unknownSetting(request);
    // Where the location has no recorded value for this setting, the store falls back to its
    // current value.
    return m_context.settings().metadataMessage(request.type, *id, A::decode<A::MetadataRead>(request).location);
}

std::optional<Ctl_Msg> SettingsArea::answerLimits(const Ctl_Msg &request)
{
    const std::optional<int> id = knownSetting(request);
    return id ? m_context.settings().limitsMessage(request.type, *id) : unknownSetting(request);
}

std::optional<Ctl_Msg> SettingsArea::clearSetting(const Ctl_Msg &request)
{
    if (const std::optional<int> id = knownSetting(request)) {
        SettingsStore &settings = m_context.settings();
        // The default comes from the catalogue, not from the delivered values a reset restores, so
        // the two can differ for a setting the store seeds with its own value.
        const QVariant def = Cfg_Settings::limits(static_cast<Cfg_Settings::SettingId>(*id)).defaultValue();
        // A setting without a default becomes empty text, as when the store is first seeded. The
        // limits are neither changed nor pushed.
        settings.setValue(*id, def.isValid() ? def.toByteArray() : QByteArray(), settings.pushAfterSet());
    }
    return done(request);
}

std::optional<Ctl_Msg> SettingsArea::setUser(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    m_user = A::decode<A::User>(request).user;
    return done(request);
}

std::optional<Ctl_Msg> SettingsArea::answerUser(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    std::lock_guard lock(m_mutex);
    A::encode(A::User{m_user}, reply);
    return reply;
}

std::optional<Ctl_Msg> SettingsArea::resetSettings(const Ctl_Msg &request)
{
    // Only the user reset is answered; the all-settings reset never is.
    const bool all = request.type == T::CTL_MSG_RESET_ALL_SETTINGS;
    Ctl_Msg reply = request;
    bool refused;
    {
        // The flag is copied in its own scope so that the lock is released before the reply and
        // the pushes go out.
        std::lock_guard lock(m_mutex);
        refused = m_resetsRefused;
    }
    if (refused) {
        reply.status = CPF_UNKNOWN_ERROR;
        return all ? std::nullopt : std::optional(reply);
    }
    SettingsStore &settings = m_context.settings();
    // Holds the ids whose text really changed, in ascending order; a setting already at its
    // delivered value is not pushed. A user reset passes false, which leaves the global settings
    // alone.
    const QList<int> changed = settings.restoreDelivered(all);
    // The answer first, then every value the reset changed, as the unit tells
    // them: the requester is not kept waiting behind the pushes.
    reply.status = CPF_OK;
    // Sent directly rather than returned, since a returned reply would come after the pushes. The
    // function then returns nothing, so the answer is not given twice.
    if (!all)
        m_context.reply(reply);
    for (const int id : changed)
        settings.pushValue(id);
    return std::nullopt;
}

int SettingsArea::user() const
{
    std::lock_guard lock(m_mutex);
    return m_user;
}

void SettingsArea::setResetsRefused(bool refused)
{
    // Affects resets that read the flag from now on; one that is already past its check carries
    // on.
    std::lock_guard lock(m_mutex);
    m_resetsRefused = refused;
}

} // namespace sim
