#pragma once

#include "Cfg_Settings.h"
#include "ControlArea.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_Msg.h"

#include "AudioSim.h"
#include "CineArea.h"
#include "ImageChainSim.h"
#include "MailboxPeer.h"
#include "MetadataExtractArea.h"
#include "ProbeRecordSim.h"
#include "SavesArea.h"
#include "ScriptTestsSim.h"
#include "SettingsArea.h"
#include "SettingsStore.h"
#include "SourceArea.h"
#include "UnitReadingsArea.h"
#include "ViewArea.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace sim {

// The control manager as a unit that is scanning with a probe attached: it
// keeps the master copy of every setting (seeded from the catalogue, with the
// values and live limits a real probe gives), answers every request kind that
// awaits an answer, pushes new values and limits after a write, and writes
// the extract of the metadata record a stored file carries on request. A view-mode request changes the view mode
// and full screen as the unit would (pushed like a write). It captures the
// screen and saves images and clips as real files at the requested paths
// (SaveWriter). Tests script any value or limit, make it push or stay silent,
// make saves fail, and read what it received, in order.
//
// Each request kind is answered by one area (settings, sources, views,
// saves, cine, image chains, the probe record, audio, script tests, the
// unit's readings, the metadata extract), routed by kind; a kind no area
// answers is done with status 0 when it awaits an answer. A new kind is a
// new area, or a kind added to the area it belongs to; registering a kind
// twice stops the stand-in at its construction.
class ControlManagerSim : private ControlContext
{
public:
    static constexpr uint16_t PORT = 35815;

    explicit ControlManagerSim(uint16_t port = PORT, uint32_t bindHost = CPF_LOOPBACK_HOST);
    ~ControlManagerSim();

    Cpf_Status start();
    void stop();
    uint16_t port() const { return m_peer.port(); }

    // The master copy.
    QByteArray value(int id) const;
    void setValue(int id, const QByteArray &text, bool push = false);
    Cfg_Settings::SettingLimits limits(int id) const;
    void setLimits(int id, const Cfg_Settings::SettingLimits &limits, bool push = false);
    void pushValue(int id);
    void pushLimits(int id);

    // The values recorded with the image at each screen location (0 left,
    // 1 right, 2 whole), as CFG_MSG_GET_METADATA answers them: each location
    // has its own pixel scale, adjusted scale and areas, seeded as a
    // calibrated image; every other setting, and every other location, is
    // answered from the master copy.
    QByteArray metadata(int location, int id) const;
    void setMetadata(int location, int id, const QByteArray &text);

    // Whether a write is answered with pushes of the new value and limits (on).
    void setPushAfterSet(bool push);
    // A silent control manager receives and records, and answers nothing.
    void setSilent(bool silent);
    // Replaces the answer to one kind (nullopt: leave the request unanswered).
    using Handler = std::function<std::optional<Ctl_Msg>(const Ctl_Msg &request)>;
    void setHandler(int kind, Handler handler);

    QList<Ctl_Msg> received() const;
    // When each message of received() arrived, in the same order: the front
    // end's moment of sending it, late only by this stand-in's wake-up.
    QList<std::chrono::steady_clock::time_point> arrivals() const;
    QList<int> receivedKinds() const;
    void clearReceived();
    bool waitForReceived(int count, int timeoutMs = 5000);

    int user() const;
    // Whether a clip is being recorded (record start until record stop).
    bool recording() const;
    // The argument of the last record start; -1 before one.
    int recordArgument() const;
    // The image area the last zoom request asked for.
    QRect zoomArea() const;
    // The colour boxes the region requests asked for, in order: left, right,
    // top and bottom edge in millionths, as the request carried them.
    QList<std::array<int32_t, 4>> roiRequests() const;
    // The image geometry of a sector probe (PROBE_SHAPE 1, the apex, radii
    // and opening inside the image area) or, with false, of the linear probe
    // the unit starts with; pushed unless push is false.
    void useSectorProbe(bool sector, bool push = true);
    // A probe is plugged in ("No Probe": pulled out): its name is pushed as
    // the probe type.
    void changeProbe(const QByteArray &name);

    // ---- Saving images and clips ----

    // The screen a capture takes: the source's picture when it gives one
    // (the video pipeline's composed display), else a synthetic scan of the
    // given size (800 x 600 unless set).
    void setScreen(const QSize &size, std::function<QImage()> source = {});
    // What the last capture (CTL_MSG_SCREENSHOT_TAKE) took; null before.
    QImage capturedPicture() const;

    // How save requests (image and clip) go wrong: refused (answered with a
    // non-zero status, nothing written), stalled (answered, the percentage
    // stays at kStalledPercent and the file never appears) or unanswered
    // (the request is lost: no answer, nothing written).
    // The answer to showing a stored file: 0 when it exists (the default),
    // or this status (2: not in dual view, 8: the decoder is busy).
    void setShowFileStatus(int status);

    using SaveFault = sim::SaveFault;
    static constexpr int kStalledPercent = SavesArea::kStalledPercent;
    // The fault for the next `saves` save requests (-1: every one until set
    // back to None).
    void setSaveFault(SaveFault fault, int saves = -1);
    // The device paths of every save request received, in order.
    QList<QByteArray> savePaths() const;
    QByteArray lastSavePath() const;
    // Waits for a save being written to finish (a stalled one never does).
    void waitForSave();
    // How the last save that was written ended: CPF_OK once its file is in
    // place, else why it failed. The completion answer says 100 either way.
    Cpf_Status lastSaveResult() const;
    // How many saves (images, clips, cine-loop flushes) the completion
    // question has answered with 100 so far: a front end told 100 closes its
    // progress, so a key sent after that meets what lies beneath it.
    int completionsAnswered() const;

    // ---- The cine loop and voice memos ----

    // How cine-loop save requests go wrong, for every one until set back to
    // None: refused (answered with a non-zero result, nothing flushed),
    // stalled (the percentage stays at kStalledPercent) or unanswered. A
    // sound one flushes the loop to a real clip, the completion percentage
    // rising to 100 as any save's does.
    void setCineloopSaveFault(SaveFault fault);
    // Whether the stored file at devicePath carries a voice memo (none does
    // unless set); the audio-tag question about a screen location is answered
    // for the file last shown there.
    void setAudioTag(const QByteArray &devicePath, bool memo);

    // ---- Resets and the run-time counter ----

    // The user reset request puts the user's stored settings back to the
    // values the unit was delivered with, the all-settings reset the unit's
    // stored settings as well (the reply first, then a push of each value
    // that changed, whatever setPushAfterSet says; only the user reset awaits
    // an answer),
    // unless refused, when they are answered with a failure and change
    // nothing.
    void setResetsRefused(bool refused);
    // TOTAL_RUNTIME counts the seconds since it was last set (on unless
    // stopped, so that a test can read a fixed figure).
    void setRuntimeCounting(bool counting);

    // ---- Circles drawn into the image ----

    // The circles the image shows: a request of level 128 draws one (again
    // at the same place and radius: once), level 0 removes the one at that
    // place and radius. Answered with status (0 unless set); a refused
    // request changes nothing.
    QList<Ctl_Args::Circle> drawnCircles() const;
    void setCircleStatus(int status);

    // The image chains, their components and arguments.
    ImageChainSim &imageChains() { return m_imageChains; }

    // ---- The probe record and the audio test ----

    // The connected probe's record (probe-config read and write).
    ProbeRecordSim &probeRecord() { return m_probeRecord; }
    // Audio recording and playback under the device root.
    AudioSim &audio() { return m_audio; }

    // The numbered script tests and their replies.
    ScriptTestsSim &scriptTests() { return m_scriptTests; }

    // Whether an area answers kind (else an awaited kind is answered done).
    bool routes(int kind) const { return m_router.area(kind) != nullptr; }

private:
    std::optional<Ctl_Msg> answer(const Ctl_Msg &request);
    void addArea(ControlArea &area);

    // ControlContext
    SettingsStore &settings() override { return m_settings; }
    void reply(const Ctl_Msg &answer) override;

    mutable std::mutex m_mutex;
    QHash<int, Handler> m_handlers;
    SettingsStore m_settings;
    SettingsArea m_settingsArea;
    SourceArea m_sources;
    ViewArea m_view;
    SavesArea m_saves;
    CineArea m_cine;
    ImageChainSim m_imageChains;
    ProbeRecordSim m_probeRecord;
    AudioSim m_audio;
    ScriptTestsSim m_scriptTests;
    UnitReadingsArea m_unitReadings;
    MetadataExtractArea m_metadataExtract;
    ControlRouter m_router;
    // Last: its thread answers from the areas until it goes.
    MailboxPeer<Ctl_Msg> m_peer;
};

} // namespace sim
