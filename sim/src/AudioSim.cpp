/*
 * Plays the audio side of the device by running arecord and aplay as child processes on ALSA's
 * null device. install() lays out the tone files and the ALSA configuration under the root, and
 * routes() ties the control messages to the handlers that start and stop the children. There is at
 * most one recorder and one player, and a new start ends the previous child first. The process
 * ids, request flags and path lists are shared between handlers and queries under m_mutex.
 */
#include "AudioSim.h"

#include "CpfLog.h"
#include "Cpf_Status.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "RootFile_p.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace sim {

namespace {

using T = Ctl_MsgTypes;

// Half a second of a quiet 440 Hz tone, 16-bit mono.
QByteArray toneWav(int rate)
{
    // A rate of 14100 gives 7050 samples, or 14100 bytes of data.
    const int samples = rate / 2;
    QByteArray data(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(3000 * std::sin(2 * M_PI * 440.0 * i / rate)), data.data() + 2 * i);
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The RIFF size leaves out its own 8 leading bytes, so the 44-byte header counts as 36: 14100
    // bytes of data give 14136.
    u32(quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(quint32(rate));
    // Bytes per second, then bytes per frame and bits per sample; all three follow from one 16-bit
    // channel and must change together.
    u32(quint32(rate * 2));
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(data.size()));
    return wav + data;
}

QByteArray rootPath(const QString &root, const QByteArray &devicePath)
{
    return (root + QString::fromUtf8(devicePath)).toUtf8();
}

} // namespace

AudioSim::AudioSim(QString root) : m_root(std::move(root))
{
}

AudioSim::~AudioSim()
{
    stopAll();
}

QString AudioSim::pluginPath()
{
    return QStringLiteral(VELTRIN_ALSA_CODEC_PLUGIN);
}

QString AudioSim::configPath() const
{
    return m_root + QStringLiteral("/etc/asound.conf");
}

QString AudioSim::mixerRecordPath() const
{
    return m_root + QStringLiteral("/var/log/codec-mixer.log");
}

bool AudioSim::install() const
{
    const QString sounds = m_root + QStringLiteral("/usr/local/veltrin/sounds/");
    QDir().mkpath(QFileInfo(mixerRecordPath()).absolutePath());
    QDir().mkpath(m_root + QStringLiteral("/tmp"));
    // Default mixer access goes to the codec plugin, which is given the record's path, and default
    // sound goes to the null device.
    const QByteArray config = "ctl_type.veltrincodec {\n  lib \"" + pluginPath().toUtf8()
        + "\"\n}\n"
          "ctl.!default {\n  type veltrincodec\n  record \""
        + mixerRecordPath().toUtf8()
        + "\"\n}\n"
          "pcm.!default {\n  type null\n}\n"
          "pcm.null {\n  type null\n}\n";
    return writeRootFile(sounds + QStringLiteral("audiobook_14100.wav"), toneWav(14100))
        && writeRootFile(sounds + QStringLiteral("audiobook_48000.wav"), toneWav(48000))
        && writeRootFile(configPath(), config);
}

pid_t AudioSim::spawn(const QList<QByteArray> &arguments)
{
    // These pointers borrow the arguments' own buffers, so the list must stay alive and unchanged
    // until the spawn returns. The closing null marks the end of the array.
    std::vector<char *> argv;
    for (const QByteArray &a : arguments)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        CPF_LOG(WARN, "AudioSim") << "could not start " << arguments.constFirst();
        return -1;
    }
    return pid;
}

// Stops and reaps a child, and does nothing when there is none. The id is reset to -1 because the
// system may reuse a reaped one, and a later signal would hit another process.
void AudioSim::end(pid_t &pid)
{
    if (pid <= 0)
        return;
    // SIGINT lets arecord finish the file's header.
    ::kill(pid, SIGINT);
    // Waits up to about a second, 100 polls of 10 ms, before killing. Callers hold m_mutex
    // meanwhile, so other handlers and queries wait too.
    for (int i = 0; i < 100; ++i) {
        // Nonzero is either the reaped child's id or -1 when there is no such child to wait for;
        // both end the wait.
        if (::waitpid(pid, nullptr, WNOHANG) != 0) {
            pid = -1;
            return;
        }
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// Also reaps a child that has exited by itself, which is why it takes the id by reference and
// clears it.
bool AudioSim::running(pid_t &pid)
{
    if (pid <= 0)
        return false;
    if (::waitpid(pid, nullptr, WNOHANG) == 0)
        return true;
    pid = -1;
    return false;
}

std::span<const AudioSim::Route> AudioSim::routes()
{
    // Static, so the returned span stays valid after the call.
    static constexpr Route table[] = {
        {T::CTL_MSG_START_AUDIO_RECORDING, &AudioSim::startRecording},
        {T::CTL_MSG_STOP_AUDIO_RECORDING, &AudioSim::stopRecording},
        {T::CTL_MSG_START_AUDIO_PLAYBACK, &AudioSim::startPlayback},
        {T::CTL_MSG_STOP_AUDIO_PLAYBACK, &AudioSim::stopPlayback},
    };
    return table;
}

std::optional<Ctl_Msg> AudioSim::startRecording(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    std::lock_guard lock(m_mutex);
    const QByteArray path = Ctl_Args::decode<Ctl_Args::Path>(request).path;
    // The old recorder has to be gone before the new one starts, as both may write the same file.
    end(m_recorder);
    m_recorded << path;
    // ALSA's null device delivers silence as fast as it is read, with no
    // clock behind it: the length is bounded, or the file would fill the
    // disk within seconds. A minute of 8 kHz mono is under 1 MB.
    m_recorder = spawn({"arecord", "-q", "-D", "null", "-f", "S16_LE", "-r", "8000", "-c", "1", "-t", "wav", "-d", "60",
        rootPath(m_root, path)});
    // The flag records the request, not the process: it stays set when arecord reaches its 60
    // seconds and exits.
    m_recordRequested = m_recorder > 0;
    if (m_recorder < 0)
        reply.status = CPF_UNKNOWN_ERROR;
    return reply;
}

std::optional<Ctl_Msg> AudioSim::stopRecording(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    end(m_recorder);
    m_recordRequested = false;
    return done(request);
}

std::optional<Ctl_Msg> AudioSim::startPlayback(const Ctl_Msg &request)
{
    Ctl_Msg reply = done(request);
    std::lock_guard lock(m_mutex);
    const QByteArray path = Ctl_Args::decode<Ctl_Args::Path>(request).path;
    end(m_player);
    m_played << path;
    m_player = spawn({"aplay", "-q", "-D", "null", rootPath(m_root, path)});
    m_playRequested = m_player > 0;
    if (m_player < 0)
        reply.status = CPF_UNKNOWN_ERROR;
    return reply;
}

std::optional<Ctl_Msg> AudioSim::stopPlayback(const Ctl_Msg &request)
{
    std::lock_guard lock(m_mutex);
    end(m_player);
    m_playRequested = false;
    return done(request);
}

bool AudioSim::recording() const
{
    std::lock_guard lock(m_mutex);
    // Called only to reap a finished child; its result is not used. The answer stays true until a
    // stop request, even if the recorder has already ended.
    running(m_recorder);
    return m_recordRequested;
}

bool AudioSim::playing() const
{
    std::lock_guard lock(m_mutex);
    // On the null device aplay can finish almost at once, yet playback counts as running until it
    // is stopped.
    running(m_player);
    return m_playRequested;
}

QList<QByteArray> AudioSim::recorded() const
{
    std::lock_guard lock(m_mutex);
    return m_recorded;
}

QList<QByteArray> AudioSim::played() const
{
    std::lock_guard lock(m_mutex);
    return m_played;
}

void AudioSim::stopAll()
{
    std::lock_guard lock(m_mutex);
    end(m_recorder);
    end(m_player);
    m_recordRequested = m_playRequested = false;
}

} // namespace sim
