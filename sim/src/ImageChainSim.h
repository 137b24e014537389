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
class ImageChainSim : public RoutedArea<ImageChainSim>
{
public:
    ImageChainSim();

    // The image-chain requests; those that await no answer get none.
    static std::span<const Route> routes();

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
    std::optional<Ctl_Msg> answerChains(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerComponents(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerArguments(const Ctl_Msg &request);
    std::optional<Ctl_Msg> setFrameRateMonitor(const Ctl_Msg &request);
    // The request back with the status set for its kind; m_mutex held.
    Ctl_Msg replyLocked(const Ctl_Msg &request) const;

    mutable std::mutex m_mutex;
    QByteArray m_chains;
    QByteArray m_components;
    QHash<QString, QByteArray> m_arguments; // chains without an entry take none
    QHash<int, int> m_status;
    QList<QString> m_monitors;
    QList<QString> m_argumentRequests;
};

} // namespace sim
