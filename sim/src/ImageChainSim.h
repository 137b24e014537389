#pragma once

#include "ControlArea.h"
#include "Ctl_Msg.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

namespace sim {

// The control manager's image chains: the chain list (names separated by
// ",", the running chain last), the components (separated by ";") and each
// chain's arguments (one "name\rdescription" line each; a chain without
// arguments is refused with CPF_NOT_IN_USE). Tests script every text and can
// make a request fail; the frame-rate monitor choices are recorded.
class ImageChainSim : public ControlArea
{
public:
    ImageChainSim();

    // The reply to an image-chain request; nullopt for one that awaits none.
    QList<int> kinds() const override;
    std::optional<Ctl_Msg> answer(const Ctl_Msg &request) override;

    void setChains(const QByteArray &text);
    void setComponents(const QByteArray &text);
    // The argument lines of chain; nullopt: the chain takes no arguments.
    void setArguments(const QString &chain, const std::optional<QByteArray> &lines);
    // Answers requests of kind with status (CPF_OK again with 0).
    void setStatus(int kind, int status);
    // The components named for frame-rate monitoring, in order ("" for none).
    QList<QString> frameRateMonitors() const;
    // The chains whose arguments were asked for, in order.
    QList<QString> argumentRequests() const;

private:
    mutable std::mutex m_mutex;
    QByteArray m_chains;
    QByteArray m_components;
    QHash<QString, QByteArray> m_arguments; // chains without an entry take none
    QHash<int, int> m_status;
    QList<QString> m_monitors;
    QList<QString> m_argumentRequests;
};

} // namespace sim
