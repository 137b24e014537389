#pragma once

#include "Cpf_Status.h"
#include "Ctl_Msg.h"

#include <QHash>
#include <QList>

#include <optional>
#include <span>

namespace sim {

class SettingsStore;

// What an area of the control manager may reach beyond its own state.
class ControlContext
{
public:
    virtual ~ControlContext() = default;

    // The master copy of the settings; its writes push when asked to.
    virtual SettingsStore &settings() = 0;
    // Sends an answer out of turn, ahead of pushes that follow it.
    virtual void reply(const Ctl_Msg &answer) = 0;
};

// One area of the control manager's requests: the kinds it answers and the
// answer to each. Answers run on the mailbox's thread while tests script the
// area from theirs, so an area guards its own state.
class ControlArea
{
public:
    virtual ~ControlArea() = default;

    virtual QList<int> kinds() const = 0;
    // The answer to a request of one of kinds(); nullopt leaves it
    // unanswered (it awaits none, or the area answered out of turn).
    virtual std::optional<Ctl_Msg> answer(const Ctl_Msg &request) = 0;
};

// An area that names each of its kinds once: in its table of routes, each
// kind with the member that answers it (Area::routes()). The table is both
// what the router routes and what answers, so that a kind can be neither
// routed without an answer nor answered without being routed.
template <class Area>
class RoutedArea : public ControlArea
{
public:
    using Answer = std::optional<Ctl_Msg> (Area::*)(const Ctl_Msg &request);
    struct Route {
        int kind;
        Answer answer;
    };

    QList<int> kinds() const final
    {
        QList<int> kinds;
        for (const Route &route : Area::routes())
            kinds << route.kind;
        return kinds;
    }

    std::optional<Ctl_Msg> answer(const Ctl_Msg &request) final
    {
        for (const Route &route : Area::routes()) {
            if (route.kind == request.type)
                return (static_cast<Area *>(this)->*route.answer)(request);
        }
        return std::nullopt;
    }

protected:
    // The request back with status CPF_OK, the start of most answers.
    static Ctl_Msg done(const Ctl_Msg &request)
    {
        Ctl_Msg reply = request;
        reply.status = CPF_OK;
        return reply;
    }
    // The answer, or none when the kind awaits none.
    static std::optional<Ctl_Msg> ifAwaited(const Ctl_Msg &reply)
    {
        return Ctl_MsgAwaitsReply(reply.type) ? std::optional<Ctl_Msg>(reply) : std::nullopt;
    }
};

// Which area answers each kind. Filled while the control manager is built
// and only read afterwards, from the mailbox's thread.
class ControlRouter
{
public:
    // Routes every kind of area to it. A kind another area already answers
    // is a programming error: nothing of area is routed, false is returned
    // and clash (when given) names the kind.
    bool add(ControlArea &area, int *clash = nullptr);
    // The area answering kind; nullptr when none does.
    ControlArea *area(int kind) const;
    QList<int> kinds() const;

private:
    QHash<int, ControlArea *> m_routes;
};

} // namespace sim
