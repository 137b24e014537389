/*
 * Answers four image-chain messages from texts and statuses that a test can script. The route
 * table maps each message type to a handler, which builds its reply from replyLocked and hands it
 * to ifAwaited. One mutex guards the scripted data and the records, so setters and getters may run
 * while requests are being served.
 */
#include "ImageChainSim.h"

#include "Cpf_Status.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

ImageChainSim::ImageChainSim()
    // A unit running its B-mode chain, which takes two switches; the colour
    // chain takes none.
    : m_chains("bmode,cfm,pwd,bmode"), m_components("scanconv;persist;speckle")
{
    m_arguments.insert(QStringLiteral("bmode"), "A\rFirst option\nB\rSecond option\n");
    m_arguments.insert(QStringLiteral("pwd"), "wall\rWall filter\n");
}

std::span<const ImageChainSim::Route> ImageChainSim::routes()
{
    static constexpr Route table[] = {
        {T::CTL_MSG_GET_ILC_CHAINS, &ImageChainSim::answerChains},
        {T::CTL_MSG_GET_ILC_CHAIN_ARGS, &ImageChainSim::answerArguments},
        {T::CTL_MSG_GET_ILC_COMPONENTS, &ImageChainSim::answerComponents},
        {T::CTL_MSG_SET_FR_MON_COMP, &ImageChainSim::setFrameRateMonitor},
    };
    return table;
}

Ctl_Msg ImageChainSim::replyLocked(const Ctl_Msg &request) const
{
    Ctl_Msg reply = request;
    // A kind without a scripted status gets CPF_OK; the other fields stay as the request had them.
    reply.status = m_status.value(request.type, CPF_OK);
    return reply;
}

std::optional<Ctl_Msg> ImageChainSim::answerChains(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    Ctl_Msg reply = replyLocked(request);
    A::encode(A::Text{m_chains}, reply);
    return ifAwaited(reply);
}

std::optional<Ctl_Msg> ImageChainSim::answerComponents(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    Ctl_Msg reply = replyLocked(request);
    A::encode(A::Text{m_components}, reply);
    return ifAwaited(reply);
}

std::optional<Ctl_Msg> ImageChainSim::answerArguments(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    Ctl_Msg reply = replyLocked(request);
    const QString chain = QString::fromUtf8(A::decode<A::Text>(request).text.value_or(QByteArray()));
    // Recorded before the outcome is known, so refused requests appear too; a request without
    // decodable text is recorded as an empty name.
    m_argumentRequests << chain;
    const auto found = m_arguments.constFind(chain);
    // A scripted failure takes precedence. With the initial texts, "cfm" has no entry and gets
    // CPF_NOT_IN_USE with empty text, but a status of 5 set for this kind would stay 5.
    if (reply.status == CPF_OK && found == m_arguments.constEnd())
        reply.status = CPF_NOT_IN_USE;
    A::encode(A::Text{found == m_arguments.constEnd() ? QByteArray() : *found}, reply);
    return ifAwaited(reply);
}

std::optional<Ctl_Msg> ImageChainSim::setFrameRateMonitor(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    m_monitors << QString::fromUtf8(A::decode<A::Text>(request).text.value_or(QByteArray()));
    return ifAwaited(replyLocked(request));
}

void ImageChainSim::setChains(const QByteArray &text)
{
    std::lock_guard lock(m_mutex);
    m_chains = text;
}

void ImageChainSim::setComponents(const QByteArray &text)
{
    std::lock_guard lock(m_mutex);
    m_components = text;
}

void ImageChainSim::setArguments(const QString &chain, const std::optional<QByteArray> &lines)
{
    std::lock_guard lock(m_mutex);
    // An empty text is not the same as nullopt: it keeps an entry, so the chain is answered with
    // CPF_OK and no lines.
    if (lines)
        m_arguments.insert(chain, *lines);
    else
        m_arguments.remove(chain);
}

void ImageChainSim::setStatus(int kind, int status)
{
    std::lock_guard lock(m_mutex);
    // Holds for every later request of this kind until it is set again.
    m_status.insert(kind, status);
}

QList<QString> ImageChainSim::frameRateMonitors() const
{
    std::lock_guard lock(m_mutex);
    // The caller gets its own copy, which later requests do not change.
    return m_monitors;
}

QList<QString> ImageChainSim::argumentRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_argumentRequests;
}

} // namespace sim
