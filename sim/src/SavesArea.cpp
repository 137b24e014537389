/*
 * Answers the front end's screenshot, save and completion requests, and lets other code set the
 * screen's content or make saves go wrong. takeScreenshot() keeps a picture in m_captured, save()
 * hands that or a fresh one to m_writer with the settings record, and answerCompletion() reports
 * the writer's progress. m_mutex guards the picture, the screen source, the fault and the list of
 * paths; drawing and encoding run without it.
 */
#include "SavesArea.h"

#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "Ilc_MetaData.h"
#include "SavedMedia.h"
#include "SettingsStore.h"

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

SavesArea::SavesArea(ControlContext &context) : m_context(context)
{
    // The synthetic screen is drawn here, once, not while a capture's
    // requester waits for its answer.
    SavedMedia::syntheticScan(m_screenSize);
}

std::span<const SavesArea::Route> SavesArea::routes()
{
    // Static, so the returned span stays valid after the call.
    static constexpr Route table[] = {
        {T::CTL_MSG_SCREENSHOT_TAKE, &SavesArea::takeScreenshot},
        {T::CTL_MSG_SCREENSHOT_SAVE, &SavesArea::save},
        {T::CTL_MSG_VIDEO_SAVE, &SavesArea::save},
        {T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, &SavesArea::answerCompletion},
    };
    return table;
}

std::optional<Ctl_Msg> SavesArea::takeScreenshot(const Ctl_Msg &request)
{
    // capture() takes m_mutex itself, so it runs before the lock below.
    const QImage picture = capture();
    std::lock_guard lock(m_mutex);
    m_captured = picture;
    return done(request);
}

// 100 once the file is in place or its write failed (the log says which):
// the question is only whether a save is still running.
std::optional<Ctl_Msg> SavesArea::answerCompletion(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    // Each question moves the climb on, so the answer depends on how often it was asked.
    A::encode(A::SaveProgress{m_writer.nextAnswer()}, reply);
    return reply;
}

void SavesArea::setScreen(const QSize &size, std::function<QImage()> source)
{
    SavedMedia::syntheticScan(size);
    std::lock_guard lock(m_mutex);
    m_screenSize = size;
    m_screenSource = std::move(source);
}

QImage SavesArea::capturedPicture() const
{
    std::lock_guard lock(m_mutex);
    return m_captured;
}

QImage SavesArea::capture() const
{
    QSize size;
    std::function<QImage()> source;
    {
        std::lock_guard lock(m_mutex);
        size = m_screenSize;
        source = m_screenSource;
    }
    // A copy of the source is called without the lock, so a slow one holds up no other caller.
    // Without a source, or with a null picture from it, the synthetic screen is used.
    if (source)
        if (QImage picture = source(); !picture.isNull())
            return picture;
    return SavedMedia::syntheticScan(size);
}

void SavesArea::setSaveFault(SaveFault fault, int saves)
{
    std::lock_guard lock(m_mutex);
    m_saveFault = fault;
    m_faultySaves = saves;
}

QList<QByteArray> SavesArea::savePaths() const
{
    std::lock_guard lock(m_mutex);
    return m_savePaths;
}

QByteArray SavesArea::lastSavePath() const
{
    std::lock_guard lock(m_mutex);
    return m_savePaths.isEmpty() ? QByteArray() : m_savePaths.constLast();
}

std::optional<Ctl_Msg> SavesArea::save(const Ctl_Msg &request)
{
    const QByteArray path = A::decode<A::Path>(request).path;
    SaveFault fault = SaveFault::None;
    QImage picture;
    {
        std::lock_guard lock(m_mutex);
        m_savePaths << path;
        // A positive count is used up save by save: 2 spoils two saves, then the fault is cleared.
        // A negative count is not used up, and 0 means no fault.
        if (m_faultySaves != 0) {
            fault = m_saveFault;
            if (m_faultySaves > 0 && --m_faultySaves == 0)
                m_saveFault = SaveFault::None;
        }
        picture = m_captured;
    }
    Ctl_Msg reply = request;
    reply.status = CPF_OK;
    switch (fault) {
    case SaveFault::Unanswered: return std::nullopt;
    case SaveFault::Refuse: reply.status = CPF_UNKNOWN_ERROR; return reply;
    // Answered with CPF_OK like a good save; the fault shows only in a percentage that stops at
    // kStalledPercent.
    case SaveFault::Stall: m_writer.stall(kStalledPercent); return reply;
    case SaveFault::None: break;
    }
    const bool image = request.type == T::CTL_MSG_SCREENSHOT_SAVE;
    // An image is the screen as captured before the dialog showed; a clip
    // (and an image saved without a capture) shows the screen now.
    if (!image || picture.isNull())
        picture = capture();
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    m_context.settings().fillRecord(record);
    const SaveWriter::Request job{
        image ? SaveWriter::Kind::Image : SaveWriter::Kind::Clip, QString::fromUtf8(path), picture, record.block()};
    // CPF_OK here means only that writing has begun; a later failure shows in the log and in the
    // writer's lastResult().
    reply.status = m_writer.start(job);
    return reply;
}

} // namespace sim
