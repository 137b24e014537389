/*
 * Answers record start, stop and status requests and the cine-loop save. RoutedArea finds the
 * member for a request through routes() and calls it on the mailbox's thread, while tests read the
 * state and set the fault from theirs, so m_mutex guards both. A cine-loop save hands a clip job
 * to the writer it shares with the other saves.
 */
#include "CineArea.h"

#include "Cpf_Status.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "Ilc_MetaData.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

CineArea::CineArea(ControlContext &context, SavesArea &saves) : m_context(context), m_saves(saves)
{
}

std::span<const CineArea::Route> CineArea::routes()
{
    // Static because the returned span only refers to the table, which must outlive the call.
    static constexpr Route table[] = {
        {T::CTL_MSG_RECORD_START, &CineArea::record},
        {T::CTL_MSG_RECORD_STOP, &CineArea::record},
        {T::CTL_MSG_RECORD_STATUS, &CineArea::answerRecordStatus},
        {T::CTL_MSG_CINELOOP_SAVE, &CineArea::saveCineloop},
    };
    return table;
}

std::optional<Ctl_Msg> CineArea::record(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    // Any kind but a start ends the recording; a stop keeps the last start's argument.
    m_recording = request.type == T::CTL_MSG_RECORD_START;
    if (m_recording)
        m_recordArgument = A::decode<A::RecordStart>(request).length;
    return done(request);
}

std::optional<Ctl_Msg> CineArea::answerRecordStatus(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    std::lock_guard lock(m_mutex);
    // The second value is a fixed 48 while recording and does not grow with time.
    A::encode(A::RecordStatus{m_recording, m_recording ? 48u : 0u}, reply);
    return reply;
}

std::optional<Ctl_Msg> CineArea::saveCineloop(const Ctl_Msg &request)
{
    // The unit flushes the loop to its own file; the save dialog then stores
    // it as the user's clip.
    static const QByteArray kLoopPath = "/tmp/cineloop.mp4";
    SaveFault fault;
    {
        // Copies the fault so that the writer is used without holding the lock.
        std::lock_guard lock(m_mutex);
        fault = m_cineloopFault;
    }
    Ctl_Msg reply = request;
    // Stays CPF_OK even when the save is refused or does not start; that status travels inside
    // CineloopSaved.
    reply.status = CPF_OK;
    switch (fault) {
    case SaveFault::Unanswered: return std::nullopt;
    case SaveFault::Refuse: A::encode(A::CineloopSaved{CPF_INV_STATE, QByteArray()}, reply); return reply;
    case SaveFault::Stall:
        // Answers like a successful start, but no job is started and no clip is written.
        m_saves.writer().stall(SavesArea::kStalledPercent);
        A::encode(A::CineloopSaved{0, kLoopPath}, reply);
        return reply;
    case SaveFault::None: break;
    }
    QDir().mkpath(QFileInfo(DeviceRoot::path(QString::fromUtf8(kLoopPath))).absolutePath());
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    m_context.settings().fillRecord(record);
    const SaveWriter::Request job{
        SaveWriter::Kind::Clip, QString::fromUtf8(kLoopPath), m_saves.capture(), record.block()};
    const Cpf_Status started = m_saves.writer().start(job);
    // The path is given only if the writer took the job.
    A::encode(A::CineloopSaved{started, started == CPF_OK ? kLoopPath : QByteArray()}, reply);
    return reply;
}

void CineArea::setCineloopSaveFault(SaveFault fault)
{
    std::lock_guard lock(m_mutex);
    m_cineloopFault = fault;
}

bool CineArea::recording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

int CineArea::recordArgument() const
{
    std::lock_guard lock(m_mutex);
    return m_recordArgument;
}

} // namespace sim
