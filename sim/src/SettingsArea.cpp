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

QList<int> SettingsArea::kinds() const
{
    return {T::CFG_MSG_SET, T::CFG_MSG_GET, T::CFG_MSG_GET_METADATA, T::CFG_MSG_GET_LIMITS, T::CFG_MSG_CLEAR_SETTING,
        T::CFG_MSG_SET_USER, T::CFG_MSG_GET_USER, T::CTL_MSG_RESET_USER_SETTINGS, T::CTL_MSG_RESET_ALL_SETTINGS};
}

std::optional<Ctl_Msg> SettingsArea::answer(const Ctl_Msg &request)
{
    SettingsStore &settings = m_context.settings();
    const bool pushAfterSet = settings.pushAfterSet();
    const int id = A::decode<A::Setting>(request).id;
    const bool known = id >= 0 && id < Cfg_Settings::LAST_SETTING;
    Ctl_Msg reply = request;
    reply.status = CPF_OK;

    switch (request.type) {
    case T::CFG_MSG_SET: {
        const A::SettingWrite write = A::decode<A::SettingWrite>(request);
        if (known && write.value) {
            settings.setValue(id, *write.value);
            if (pushAfterSet) {
                settings.pushValue(id);
                settings.pushLimits(id);
            }
        }
        return std::nullopt;
    }
    case T::CFG_MSG_GET:
        if (!known) {
            reply.status = CPF_INV_VAL;
            return reply;
        }
        return settings.valueMessage(request.type, id);
    case T::CFG_MSG_GET_METADATA:
        if (!known) {
            reply.status = CPF_INV_VAL;
            return reply;
        }
        return settings.metadataMessage(request.type, id, A::decode<A::MetadataRead>(request).location);
    case T::CFG_MSG_GET_LIMITS:
        if (!known) {
            reply.status = CPF_INV_VAL;
            return reply;
        }
        return settings.limitsMessage(request.type, id);
    case T::CFG_MSG_CLEAR_SETTING:
        if (known) {
            const QVariant def = Cfg_Settings::limits(static_cast<Cfg_Settings::SettingId>(id)).defaultValue();
            settings.setValue(id, def.isValid() ? def.toByteArray() : QByteArray(), pushAfterSet);
        }
        return reply;
    case T::CFG_MSG_SET_USER: {
        std::lock_guard lock(m_mutex);
        m_user = A::decode<A::User>(request).user;
        return reply;
    }
    case T::CFG_MSG_GET_USER: {
        std::lock_guard lock(m_mutex);
        A::encode(A::User{m_user}, reply);
        return reply;
    }
    case T::CTL_MSG_RESET_USER_SETTINGS:
    case T::CTL_MSG_RESET_ALL_SETTINGS: return resetSettings(request);
    default: return std::nullopt;
    }
}

std::optional<Ctl_Msg> SettingsArea::resetSettings(const Ctl_Msg &request)
{
    // Only the user reset is answered; the all-settings reset never is.
    const bool all = request.type == T::CTL_MSG_RESET_ALL_SETTINGS;
    Ctl_Msg reply = request;
    bool refused;
    {
        std::lock_guard lock(m_mutex);
        refused = m_resetsRefused;
    }
    if (refused) {
        reply.status = CPF_UNKNOWN_ERROR;
        return all ? std::nullopt : std::optional(reply);
    }
    SettingsStore &settings = m_context.settings();
    const QList<int> changed = settings.restoreDelivered(all);
    // The answer first, then every value the reset changed, as the unit tells
    // them: the requester is not kept waiting behind the pushes.
    reply.status = CPF_OK;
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
    std::lock_guard lock(m_mutex);
    m_resetsRefused = refused;
}

} // namespace sim
