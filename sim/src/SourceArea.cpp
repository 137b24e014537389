/*
 * Answers the requests about what shows where, reached through the table that routes() hands out.
 * A source request rewrites the two screen location settings and then notes which stored file, if
 * any, holds the location; a later audio tag question is answered from that note and the set of
 * files marked as carrying a memo. One mutex guards the notes, the marks and the status to refuse
 * with, and it is not held while settings are written.
 */
#include "SourceArea.h"

#include "CpfLog.h"
#include "Cpf_Status.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "SettingsStore.h"

#include <QFileInfo>

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
} // namespace

SourceArea::SourceArea(ControlContext &context) : m_context(context)
{
}

std::span<const SourceArea::Route> SourceArea::routes()
{
    // Static, since the returned span only points at the table and would dangle with a local one.
    static constexpr Route table[] = {
        {T::CTL_MSG_SET_SOURCE, &SourceArea::showSource},
        {T::CTL_MSG_HAS_AUDIO_TAG, &SourceArea::answerAudioTag},
        {T::CTL_MSG_HAS_PREVIEW_TAG, &SourceArea::answerPreviewTag},
    };
    return table;
}

// No stored file carries a preview.
std::optional<Ctl_Msg> SourceArea::answerPreviewTag(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    A::encode(A::Tag{false, 0}, reply);
    return reply;
}

std::optional<Ctl_Msg> SourceArea::showSource(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    // A refused or missing file still gets a reply; only its status tells the sender.
    reply.status = sourceStatus(request);
    return reply;
}

int SourceArea::sourceStatus(const Ctl_Msg &request)
{
    const A::Source source = A::decode<A::Source>(request);
    SettingsStore &settings = m_context.settings();
    // Read once, so that both writes of one request are pushed or neither is, even if the switch
    // changes meanwhile.
    const bool push = settings.pushAfterSet();
    int refusal;
    {
        // The lock ends with this block: noteShown takes the same non-recursive mutex further down
        // and would deadlock if it were still held.
        std::lock_guard lock(m_mutex);
        refusal = m_showFileStatus;
    }
    const int video = SettingsStore::idOf("VIDEO_SCREEN_LOCATION");
    const int ultrasound = SettingsStore::idOf("ULTRASOUND_SCREEN_LOCATION");
    constexpr int kNowhere = 3;
    const bool half = source.location == QDM_SCREEN_LOCATION_LEFT || source.location == QDM_SCREEN_LOCATION_RIGHT;
    if (source.source != QDM_SOURCE_FILE && half) {
        // Live scanning takes that half of the dual view; a clip playing there
        // gives way, one on the other half plays on.
        const bool replacesClip = settings.value(video).toInt() == source.location;
        if (replacesClip)
            settings.setValue(video, QByteArray::number(kNowhere), push);
        settings.setValue(ultrasound, QByteArray::number(source.location), push);
        // The empty path drops the note for this half and for a file over the whole area; a file
        // on the other half keeps its note and still answers tag questions.
        noteShown(source.location, QByteArray());
        return CPF_OK;
    }
    if (source.source != QDM_SOURCE_FILE) {
        // Live again: no clip plays, the scan fills the screen.
        settings.setValue(video, QByteArray::number(kNowhere), push);
        settings.setValue(ultrasound, QByteArray::number(QDM_SCREEN_LOCATION_WHOLE), push);
        noteShown(QDM_SCREEN_LOCATION_WHOLE, QByteArray());
        return CPF_OK;
    }
    // Tested after the live cases, so a set status refuses stored files only, and before any
    // write, so a refusal leaves settings and notes as they were.
    if (refusal != 0)
        return refusal;
    const QString path = QString::fromUtf8(source.path);
    if (!QFileInfo(DeviceRoot::path(path)).isFile()) {
        CPF_LOG(ERROR, "ControlManagerSim") << "cannot show " << path << ": no such file";
        return CPF_FILE_ERROR;
    }
    // Only the ending decides, in either case: "x.AVI" on the left half sets video to left and
    // ultrasound to right, while a still picture over the whole area sets both to kNowhere.
    const QString lower = path.toLower();
    const bool clip = lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".avi"));
    settings.setValue(video, QByteArray::number(clip ? source.location : kNowhere), push);
    // The stored file takes its location; live scanning keeps the other half
    // of a dual view, and shows nowhere when the file fills the screen.
    const int live = source.location == QDM_SCREEN_LOCATION_WHOLE ? kNowhere
        : source.location == QDM_SCREEN_LOCATION_LEFT             ? QDM_SCREEN_LOCATION_RIGHT
                                                                  : QDM_SCREEN_LOCATION_LEFT;
    settings.setValue(ultrasound, QByteArray::number(live), push);
    // Notes the path as the request gave it, not the host path under the device root, because
    // setAudioTag marks files by device path and the two must match byte for byte.
    noteShown(source.location, source.path);
    return CPF_OK;
}

void SourceArea::noteShown(int location, const QByteArray &devicePath)
{
    std::lock_guard lock(m_mutex);
    // The whole area covers both halves, and either half ends a file shown
    // over the whole area.
    if (location == QDM_SCREEN_LOCATION_WHOLE)
        m_shownFiles.clear();
    else
        m_shownFiles.remove(QDM_SCREEN_LOCATION_WHOLE);
    if (devicePath.isEmpty())
        m_shownFiles.remove(location);
    else
        m_shownFiles.insert(location, devicePath);
}

std::optional<Ctl_Msg> SourceArea::answerAudioTag(const Ctl_Msg &request)
{
    const int location = A::decode<A::Tag>(request).location;
    Ctl_Msg reply = done(request);
    std::lock_guard lock(m_mutex);
    // A location without a note yields an empty path, which answers false whatever files are
    // marked.
    const QByteArray shown = m_shownFiles.value(location);
    A::encode(A::Tag{!shown.isEmpty() && m_memoFiles.contains(shown), location}, reply);
    return reply;
}

void SourceArea::setShowFileStatus(int status)
{
    std::lock_guard lock(m_mutex);
    // Stays in force for later requests until set again; 0 brings back the check that the file
    // exists.
    m_showFileStatus = status;
}

void SourceArea::setAudioTag(const QByteArray &devicePath, bool memo)
{
    std::lock_guard lock(m_mutex);
    if (memo)
        m_memoFiles.insert(devicePath);
    else
        m_memoFiles.remove(devicePath);
}

} // namespace sim
