#pragma once

#include "ControlArea.h"
#include "Ctl_Msg.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>
#include <sys/types.h>

namespace sim {

// The control manager's audio requests on a desk without a sound card:
// recording runs "arecord -D null" into the requested file and playback
// "aplay -D null" of it (ALSA's null device), each until its stop request or
// the next start. install() puts the two long test recordings into the
// root's sounds folder and an ALSA configuration beside them that makes the
// stand-in codec (the control plugin built in sim/alsa) the default control
// and the null device the default PCM; point ALSA_CONFIG_PATH at
// configPath() to use it.
class AudioSim : public RoutedArea<AudioSim>
{
public:
    explicit AudioSim(QString root);
    ~AudioSim();

    AudioSim(const AudioSim &) = delete;
    AudioSim &operator=(const AudioSim &) = delete;

    bool install() const;
    QString configPath() const;
    // Where the stand-in codec appends every control write, one
    // "name=value[,value]" line each.
    QString mixerRecordPath() const;
    static QString pluginPath();

    // The audio start and stop requests.
    static std::span<const Route> routes();

    // Between a start and its stop (the programs themselves end early: the
    // null device has no clock).
    bool recording() const;
    bool playing() const;
    // The device paths of the recordings and playbacks started, in order.
    QList<QByteArray> recorded() const;
    QList<QByteArray> played() const;
    void stopAll();

private:
    std::optional<Ctl_Msg> startRecording(const Ctl_Msg &request);
    std::optional<Ctl_Msg> stopRecording(const Ctl_Msg &request);
    std::optional<Ctl_Msg> startPlayback(const Ctl_Msg &request);
    std::optional<Ctl_Msg> stopPlayback(const Ctl_Msg &request);
    pid_t spawn(const QList<QByteArray> &arguments);
    static void end(pid_t &pid);
    static bool running(pid_t &pid);

    QString m_root;
    mutable std::mutex m_mutex;
    // Reaped (and set to -1) by whoever sees the program ended first.
    mutable pid_t m_recorder = -1;
    mutable pid_t m_player = -1;
    bool m_recordRequested = false;
    bool m_playRequested = false;
    QList<QByteArray> m_recorded;
    QList<QByteArray> m_played;
};

} // namespace sim
