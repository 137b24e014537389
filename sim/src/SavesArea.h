#pragma once

#include "ControlArea.h"
#include "SaveWriter.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <functional>
#include <mutex>

namespace sim {

// How save requests go wrong: refused (answered with a non-zero status,
// nothing written), stalled (answered, the percentage stays at the stalled
// figure and the file never appears) or unanswered (no answer, nothing
// written).
enum class SaveFault { None, Refuse, Stall, Unanswered };

// The screen captures and the saves of images and clips: a capture takes the
// screen, a save writes a real file at the requested path (SaveWriter) with
// the metadata record of what is on screen, and the completion question
// follows the write. The cine loop's flush writes through the same writer.
class SavesArea : public RoutedArea<SavesArea>
{
public:
    static constexpr int kStalledPercent = 40;

    explicit SavesArea(ControlContext &context);

    static std::span<const Route> routes();

    // The screen a capture takes: the source's picture when it gives one,
    // else a synthetic scan of the given size (800 x 600 unless set).
    void setScreen(const QSize &size, std::function<QImage()> source = {});
    // The screen now.
    QImage capture() const;
    // What the last capture took; null before.
    QImage capturedPicture() const;

    // The fault for the next `saves` save requests (-1: every one until set
    // back to None).
    void setSaveFault(SaveFault fault, int saves = -1);
    // The device paths of every save request received, in order.
    QList<QByteArray> savePaths() const;
    QByteArray lastSavePath() const;

    // The one writer of every save, the cine loop's flush included.
    SaveWriter &writer() { return m_writer; }
    const SaveWriter &writer() const { return m_writer; }

private:
    std::optional<Ctl_Msg> takeScreenshot(const Ctl_Msg &request);
    std::optional<Ctl_Msg> save(const Ctl_Msg &request);
    std::optional<Ctl_Msg> answerCompletion(const Ctl_Msg &request);

    ControlContext &m_context;
    mutable std::mutex m_mutex;
    QSize m_screenSize{800, 600};
    std::function<QImage()> m_screenSource;
    QImage m_captured;
    SaveFault m_saveFault = SaveFault::None;
    int m_faultySaves = 0;
    QList<QByteArray> m_savePaths;
    SaveWriter m_writer;
};

} // namespace sim
