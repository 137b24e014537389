#pragma once

#include "ControlArea.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <mutex>

namespace sim {

// What the unit shows where: a source request puts live scanning or a
// stored file at a screen location, moving VIDEO_ and
// ULTRASOUND_SCREEN_LOCATION as the unit does (pushed like a write), and the
// tag questions answer for the file last shown at a location.
class SourceArea : public RoutedArea<SourceArea>
{
public:
    explicit SourceArea(ControlContext &context);

    static std::span<const Route> routes();

    // The answer to showing a stored file: 0 when it exists (the default),
    // or this status.
    void setShowFileStatus(int status);
    // Whether the stored file at devicePath carries a voice memo (none does
    // unless set).
    void setAudioTag(const QByteArray &devicePath, bool memo);

private:
    std::optional<Ctl_Msg> showSource(const Ctl_Msg &request);
    // The status of a source request, having done what it asks.
    int sourceStatus(const Ctl_Msg &request);
    // Which stored file shows at a location (an empty path: live or none).
    void noteShown(int location, const QByteArray &devicePath);
    std::optional<Ctl_Msg> answerAudioTag(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerPreviewTag(const Ctl_Msg &request);

    ControlContext &m_context;
    mutable std::mutex m_mutex;
    int m_showFileStatus = 0;
    QSet<QByteArray> m_memoFiles;
    QHash<int, QByteArray> m_shownFiles; // location -> device path
};

} // namespace sim
