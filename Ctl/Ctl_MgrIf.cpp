/*
 * Each operation builds a Ctl_Msg of one kind, encodes its arguments into it, hands it to
 * _sendAndGetResponse and decodes the answer from that same message, which the reply has
 * overwritten. One lock spans the send and the wait, so callers on different threads take turns on
 * the shared mailbox. The receive thread supplies the answers and emits pushed values and limits
 * as signals, which are relayed here. A returned int is either the transport's status or, once an
 * answer has come, usually the answer's own. Out-arguments are generally left alone unless an
 * answer arrived.
 */
#include "Ctl_MgrIf.h"

#include "Cfg_SecretSettings.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIfThread.h"
#include "Ctl_MsgLayouts.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

// Serves only the trace line: an answer that takes 3001 ms is reported as slow but is still
// accepted.
constexpr int kSlowAnswerMs = 3000;

// Settings whose write must not overtake what the control manager is still
// doing: each write is preceded by an exchange that waits for its answer.
bool needsSync(Cfg_Settings::SettingId id)
{
    // A setting that is not listed costs one exchange per write, a listed one costs two. A new
    // setting whose write depends on earlier work being finished has to be added here, because the
    // default sends it straight away.
    switch (id) {
    case Cfg_Settings::SCAN_MODE:
    case Cfg_Settings::FREQUENCY_INDEX:
    case Cfg_Settings::SCAN_DIRECTION:
    case Cfg_Settings::DEPTH_INDEX:
    case Cfg_Settings::EXAM_TYPE_INDEX:
    case Cfg_Settings::PROBE_TYPE:
    case Cfg_Settings::PWD_SYMM:
    case Cfg_Settings::CFM_SYMM:
    case Cfg_Settings::CFM_PRF_INDEX:
    case Cfg_Settings::SCANNING_FROZEN:
    case Cfg_Settings::VIDEO_FROZEN: return true;
    default: return false;
    }
}

Ctl_Msg request(int kind)
{
    Ctl_Msg msg;
    msg.type = kind;
    return msg;
}

// A request whose arguments always fit (no text among them).
template <class Layout>
Ctl_Msg request(int kind, const Layout &args)
{
    // The outcome of encode is not looked at here. Layouts that may refuse a caller's text are
    // therefore encoded by the operation itself, as set(), sendPath() and setSource() do.
    Ctl_Msg msg = request(kind);
    A::encode(args, msg);
    return msg;
}

// Used for %s arguments in the log, where a null pointer must not be passed; an id without a name
// prints as "?".
const char *nameOf(int id)
{
    const char *name = Cfg_Settings::settingName(id);
    return name ? name : "?";
}

bool isLoopback(unsigned int host)
{
    return (host >> 24) == 127;
}
} // namespace

// The static local is initialised once even when threads race for the first call. The client
// belongs to the thread that makes that first call, and that thread needs a running event loop,
// since the queued relays of pushed values and limits are delivered there.
Ctl_MgrIf *Ctl_MgrIf::Instance(unsigned int host, uint16_t port)
{
    // Destroyed at exit, which stops the receive thread and releases the socket.
    static const std::unique_ptr<Ctl_MgrIf> instance(new Ctl_MgrIf(host, port));
    return instance.get();
}

// The mailbox is declared before the thread in the class and so is built first; the thread is
// given a reference to it.
Ctl_MgrIf::Ctl_MgrIf(unsigned int host, uint16_t port)
    // The control manager runs on this device: listen on loopback only, unless
    // it was told to live elsewhere.
    : m_mailbox(0, isLoopback(host) ? CPF_LOOPBACK_HOST : CPF_ANY_HOST),
      m_thread(std::make_unique<Ctl_MgrIfThread>(m_mailbox)),
      m_host(host),
      m_port(port)
{
    // The peer is set and the mailbox opened before the thread starts, so that the thread never
    // works on a mailbox that is not ready.
    m_mailbox.setPeer(host, port);
    m_mailbox.open();
    m_thread->start();
    // A queued connection copies the arguments into an event, which works only for registered
    // types. SettingLimits was registered by the thread's constructor, which has already run by
    // this point.
    connect(m_thread.get(), &Ctl_MgrIfThread::newValue, this, &Ctl_MgrIf::newValue, Qt::QueuedConnection);
    connect(m_thread.get(), &Ctl_MgrIfThread::newLimits, this, &Ctl_MgrIf::newLimits, Qt::QueuedConnection);
}

Ctl_MgrIf::~Ctl_MgrIf()
{
    // The order matters: the thread uses the mailbox by reference, so it has to be stopped before
    // the mailbox is closed.
    m_thread->stop();
    m_mailbox.close();
}

// The message is request and answer in one. For a kind that awaits nothing it comes back as it was
// sent, and after a failure it may hold another request's answer, so callers check the status
// before they decode it.
Cpf_Status Ctl_MgrIf::_sendAndGetResponse(Ctl_Msg &msg)
{
    Cpf_IpcMsg<Ctl_Msg> datagram(CPF_IPC_MSG_PAYLOAD);
    datagram.payloadSet(msg);
    const bool awaits = Ctl_MsgAwaitsReply(msg.type);
    QElapsedTimer timer;
    // Started before the lock is taken, so the measured time includes waiting for other callers'
    // exchanges as well as for the control manager.
    if (awaits)
        timer.start();

    m_lock.lock();
    // Drops answers left over from earlier exchanges, such as one that arrived after its caller
    // had given up. It has to happen under the lock and before the send; after the send it could
    // throw away this request's own answer.
    if (awaits)
        m_thread->flush();
    Cpf_Status status = m_mailbox.send(datagram, m_host, m_port);
    if (status != CPF_OK) {
        cpf_log("%s - send ipcmsg to ctl failed status:%d", "_sendAndGetResponse", int(status));
    } else if (awaits) {
        // Taken now because receive() overwrites msg, and with it the kind and setting of the
        // request.
        const QString requestName = MsgString(msg);
        status = m_thread->receive(msg);
        if (status != CPF_OK) {
            cpf_log("%s - receive msg response failed for %s, status:%d", "_sendAndGetResponse",
                qPrintable(requestName), int(status));
        } else {
            const QString answerName = MsgString(msg);
            // For set, get, limits and clear the name includes the setting, so a get of one
            // setting does not accept the answer to a get of another. A metadata read is named by
            // its kind alone, which is why readSetting() compares the ids as well.
            if (answerName != requestName) {
                cpf_trace(0, "TRACE: ERROR!  Ctl_MgrIf::_sendAndGetResponse(%s) returned %s\n", qPrintable(requestName),
                    qPrintable(answerName));
                // An answer to some other request must not fill this caller's
                // out-arguments; its own answer, if it comes, is flushed later.
                status = CPF_COM_ERROR;
            } else if (timer.elapsed() > kSlowAnswerMs) {
                cpf_trace(0, "TRACE: Ctl_MgrIf::_sendAndGetResponse(%s) took %d ms\n", qPrintable(requestName),
                    int(timer.elapsed()));
            }
        }
    }
    // The lock is released by hand, so every branch above has to fall through to here. An early
    // return would leave it held and block the next caller.
    m_lock.unlock();
    return status;
}

// A transport failure takes precedence over the answer's status. If the answer carries status 5,
// the result is 5 and answered is true; if the send fails, the result is the send's status and
// answered is false. Callers that test answered therefore fill their out-arguments even when the
// control manager reports an error.
int Ctl_MgrIf::exchange(Ctl_Msg &msg, bool *answered)
{
    const Cpf_Status status = _sendAndGetResponse(msg);
    if (answered)
        *answered = status == CPF_OK;
    return status != CPF_OK ? status : msg.status;
}

int Ctl_MgrIf::plain(int kind)
{
    Ctl_Msg msg = request(kind);
    return exchange(msg);
}

// The same layout travels both ways: the false sent here is only a filler beside the location, and
// the answer's present is what the caller gets. Without an answer, flag keeps its old value.
int Ctl_MgrIf::locationFlag(int kind, Qdm_ScreenLocation_t location, bool &flag)
{
    Ctl_Msg msg = request(kind, A::Tag{false, location});
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered)
        flag = A::decode<A::Tag>(msg).present;
    return result;
}

// A null path is sent as an empty one. The argument is an extra number whose meaning depends on
// the kind; callers that have none send 0.
int Ctl_MgrIf::sendPath(int kind, const char *path, const char *function, int argument)
{
    Ctl_Msg msg = request(kind);
    const A::Path args{QByteArray(path ? path : ""), argument};
    // A path that does not fit with its terminator would reach the control
    // manager unterminated: refused instead.
    if (!A::encode(args, msg)) {
        cpf_log("%s %s - path too long (%d bytes)", "Ctl_MgrIf", function, int(args.path.size()));
        return CPF_INSUF_RES;
    }
    return exchange(msg);
}

// On success value holds a QByteArray, not a QString. It is written even if the returned status,
// which is then the answer's own, is not zero; on the earlier returns it stays unchanged.
int Ctl_MgrIf::readText(int kind, const char *function, QVariant &value, const QByteArray *argument)
{
    Ctl_Msg msg = request(kind);
    // A null argument means that the kind takes none, so nothing is encoded and only the kind is
    // sent.
    if (argument && !A::encode(A::Text{*argument}, msg)) {
        cpf_log("%s %s - Can't convert variant to byte array, value too big (%s)", "Ctl_MgrIf", function,
            argument->constData());
        return CPF_INSUF_RES;
    }
    const Cpf_Status status = _sendAndGetResponse(msg);
    if (status != CPF_OK)
        return status;
    const A::Text answer = A::decode<A::Text>(msg);
    if (!answer.text) {
        // Named by the setting word, as every unterminated answer is.
        const int id = A::decode<A::Setting>(msg).id;
        cpf_log("%s %s - Receive variant for id %s(%d) not NULL terminated", "Ctl_MgrIf", function, nameOf(id), id);
        return CPF_INSUF_RES;
    }
    value = QVariant(*answer.text);
    return msg.status;
}

// The size limit applies to the UTF-8 bytes, so an accented letter such as é counts as two. The
// result is the transport's status alone, unlike that of sendPath(), which can also be the
// answer's.
int Ctl_MgrIf::sendText(int kind, const char *function, const QString &text)
{
    Ctl_Msg msg = request(kind);
    const QByteArray bytes = text.toUtf8();
    if (!A::encode(A::Text{bytes}, msg)) {
        cpf_log("%s %s - Can't convert variant to byte array, value too big (%s)", "Ctl_MgrIf", function,
            bytes.constData());
        return CPF_INSUF_RES;
    }
    return _sendAndGetResponse(msg);
}

// A location of 0 or more selects the metadata layout; get() passes -1 to ask for the plain
// setting. Both kinds of answer are read through the Setting layout.
int Ctl_MgrIf::readSetting(int kind, const char *function, Cfg_Settings::SettingId id, int location, QVariant &value)
{
    Ctl_Msg msg = location >= 0 ? request(kind, A::MetadataRead{id, location}) : request(kind, A::Setting{id, {}});
    const Cpf_Status status = _sendAndGetResponse(msg);
    if (status != CPF_OK) {
        qDebug("------------------- ERROR!!!!! _sendAndGetResponse() returned error status %d!", int(status));
        return status;
    }
    const A::Setting answer = A::decode<A::Setting>(msg);
    // This matters most for metadata reads, because the name check in _sendAndGetResponse() sees
    // only their kind and would let through the answer for another setting.
    if (answer.id != id) {
        cpf_trace(0, "TRACE: ERROR!!! Ctl_MgrIf::get() requested ID %s(%d), got back ID %s(%d)\n", nameOf(id), int(id),
            nameOf(answer.id), answer.id);
        return CPF_COM_ERROR;
    }
    if (!answer.value) {
        cpf_log(
            "%s %s - Receive variant for id %s(%d) not NULL terminated", "Ctl_MgrIf", function, nameOf(id), int(id));
        return CPF_INSUF_RES;
    }
    value = QVariant(*answer.value);
    return msg.status;
}

int Ctl_MgrIf::set(Cfg_Settings::SettingId id, const QVariant &value, Ctl_MsgPayload::ApplyFormat format)
{
    // Settings travel as text: an int 42 becomes "42", a bool becomes "true" or "false", and an
    // invalid QVariant becomes an empty text.
    const QByteArray bytes = value.toByteArray();
    Ctl_Msg msg = request(T::CFG_MSG_SET);
    // A value that does not fit is refused, never sent cut and unterminated.
    if (!A::encode(A::SettingWrite{id, format, bytes}, msg)) {
        cpf_log("%s %s - Can't convert variant to byte array, for id %d, value too big (%s)", "Ctl_MgrIf", "set",
            int(id), Cfg_loggableValue(id, bytes).constData());
        return CPF_INSUF_RES;
    }
    // Comes after the encoding, so a value that is too big costs no exchange. A failed sync is
    // only logged, and the write is still sent; its own result is what the caller sees.
    if (needsSync(id)) {
        Ctl_Msg sync = request(T::CTL_MSG_COMMUNICATION_SYNC);
        const Cpf_Status status = _sendAndGetResponse(sync);
        if (status != CPF_OK)
            cpf_log("%s %s - CTL_MSG_COMMUNICATION_SYNC status:%d\n", "Ctl_MgrIf", "set", int(status));
    }
    return exchange(msg);
}

int Ctl_MgrIf::get(Cfg_Settings::SettingId id, QVariant &value)
{
    return readSetting(T::CFG_MSG_GET, "get", id, -1, value);
}

int Ctl_MgrIf::getMetadata(Qdm_ScreenLocation_t location, Cfg_Settings::SettingId id, QVariant &value)
{
    return readSetting(T::CFG_MSG_GET_METADATA, "getMetadata", id, location, value);
}

// There is no error code: a failed exchange and a refusal by the control manager both give
// default-constructed limits.
Cfg_Settings::SettingLimits Ctl_MgrIf::limits(Cfg_Settings::SettingId id)
{
    Ctl_Msg msg = request(T::CFG_MSG_GET_LIMITS, A::Setting{id, {}});
    if (_sendAndGetResponse(msg) != CPF_OK || msg.status != CPF_OK)
        return Cfg_Settings::SettingLimits();
    return A::decode<A::Limits>(msg).settingLimits();
}

int Ctl_MgrIf::clear(Cfg_Settings::SettingId id)
{
    Ctl_Msg msg = request(T::CFG_MSG_CLEAR_SETTING, A::Setting{id, {}});
    return exchange(msg);
}

// Lets the caller tell a refusal, where the result is the answer's status and answered is true,
// from silence, where answered is false.
int Ctl_MgrIf::recordStart(int argument, bool *answered)
{
    Ctl_Msg msg = request(T::CTL_MSG_RECORD_START, A::RecordStart{argument});
    return exchange(msg, answered);
}

int Ctl_MgrIf::recordStop()
{
    return plain(T::CTL_MSG_RECORD_STOP);
}

int Ctl_MgrIf::recordStatus(bool &recording, unsigned int &count)
{
    Ctl_Msg msg = request(T::CTL_MSG_RECORD_STATUS);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered) {
        const A::RecordStatus status = A::decode<A::RecordStatus>(msg);
        recording = status.recording;
        count = status.frames;
    }
    return result;
}

int Ctl_MgrIf::viewModeSet(Qdm_ViewMode_t mode, bool fullscreen, bool flag)
{
    Ctl_Msg msg = request(T::CTL_MSG_VIEW_MODE_SET, A::ViewMode{mode, fullscreen, flag});
    return exchange(msg);
}

int Ctl_MgrIf::runLuaScript(const char *path)
{
    return sendPath(T::CTL_MSG_RUN_LUA_SCRIPT, path, "runLuaScript");
}

int Ctl_MgrIf::resetProbeSettings()
{
    return plain(T::CTL_MSG_RESET_PROBE_SETTINGS);
}

int Ctl_MgrIf::resetUserSettings()
{
    return plain(T::CTL_MSG_RESET_USER_SETTINGS);
}

int Ctl_MgrIf::resetAllSettings()
{
    return plain(T::CTL_MSG_RESET_ALL_SETTINGS);
}

int Ctl_MgrIf::restartLua()
{
    return plain(T::CTL_MSG_RESTART_LUA);
}

int Ctl_MgrIf::setUser(int user)
{
    Ctl_Msg msg = request(T::CFG_MSG_SET_USER, A::User{user});
    return exchange(msg);
}

int Ctl_MgrIf::getUser(int &user)
{
    Ctl_Msg msg = request(T::CFG_MSG_GET_USER);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered)
        user = A::decode<A::User>(msg).user;
    return result;
}

int Ctl_MgrIf::updateScreen(const QRect &rect)
{
    Ctl_Msg msg = request(T::CTL_MSG_UPDATE_SCREEN, A::Area::from(rect));
    return exchange(msg);
}

int Ctl_MgrIf::stepFrame(int frames)
{
    Ctl_Msg msg = request(T::CTL_MSG_STEP_FRAME, A::StepFrame{frames});
    return exchange(msg);
}

int Ctl_MgrIf::cineloopPlay(bool play)
{
    Ctl_Msg msg = request(T::CTL_MSG_CINELOOP_PLAY, A::Switch{play});
    return exchange(msg);
}

// There are two separate outcomes: the return value tells how the exchange went, while result and
// fileName come from the answer and are written together or not at all.
int Ctl_MgrIf::cineloopSave(int &result, std::string &fileName)
{
    Ctl_Msg msg = request(T::CTL_MSG_CINELOOP_SAVE);
    bool answered;
    const int status = exchange(msg, &answered);
    if (answered) {
        const A::CineloopSaved saved = A::decode<A::CineloopSaved>(msg);
        result = saved.result;
        fileName = saved.fileName.toStdString();
    }
    return status;
}

int Ctl_MgrIf::cineloopSetStart()
{
    return plain(T::CTL_MSG_CINELOOP_START_SET);
}

int Ctl_MgrIf::cineloopSetEnd()
{
    return plain(T::CTL_MSG_CINELOOP_END_SET);
}

int Ctl_MgrIf::takeScreenShot()
{
    return plain(T::CTL_MSG_SCREENSHOT_TAKE);
}

int Ctl_MgrIf::saveScreenShot(const char *path)
{
    return sendPath(T::CTL_MSG_SCREENSHOT_SAVE, path, "saveScreenShot");
}

int Ctl_MgrIf::saveVideo(const char *path)
{
    return sendPath(T::CTL_MSG_VIDEO_SAVE, path, "saveVideo");
}

int Ctl_MgrIf::saveComplete(int &percent)
{
    Ctl_Msg msg = request(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered)
        percent = A::decode<A::SaveProgress>(msg).percent;
    return result;
}

// m_sourceSent makes the first call go out even for live on the whole screen, which is what the
// remembered fields start with. After that, live twice at one location sends once, whereas live,
// file, live sends three times because the file replaced the remembered source.
int Ctl_MgrIf::setSource(
    Qdm_ScreenLocation_t location, Qdm_Source_t source, const char *path, bool first, bool force, bool third)
{
    // Showing live scanning where it already shows is a no-op for the control
    // manager; a stored file is always sent again.
    if (m_sourceSent && location == m_lastLocation && source == m_lastSource && source == QDM_SOURCE_LIVE && !force)
        return CPF_OK;
    Ctl_Msg msg = request(T::CTL_MSG_SET_SOURCE);
    const A::Source args{source, location, first, third, QByteArray(path ? path : "")};
    if (!A::encode(args, msg)) {
        cpf_log("%s %s - path too long (%d bytes)", "Ctl_MgrIf", "setSource", int(qstrlen(path)));
        return CPF_INSUF_RES;
    }
    // Reached only when the path fitted, so a refused path leaves the remembered source and
    // location as they were.
    m_sourceSent = true;
    m_lastLocation = location;
    m_lastSource = source;
    return exchange(msg);
}

int Ctl_MgrIf::sourceHasAudioTag(Qdm_ScreenLocation_t location, bool &hasTag)
{
    return locationFlag(T::CTL_MSG_HAS_AUDIO_TAG, location, hasTag);
}

int Ctl_MgrIf::sourceHasPreviewTag(Qdm_ScreenLocation_t location, bool &hasTag)
{
    return locationFlag(T::CTL_MSG_HAS_PREVIEW_TAG, location, hasTag);
}

int Ctl_MgrIf::playAudioTag(Qdm_ScreenLocation_t location)
{
    Ctl_Msg msg = request(T::CTL_MSG_PLAY_AUDIO_TAG, A::Tag{false, location});
    return exchange(msg);
}

int Ctl_MgrIf::powerMonitorGet(int &a, int &b, int &c, int &d, int &e, int &f)
{
    Ctl_Msg msg = request(T::CTL_MSG_POWER_MONITOR);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered) {
        const A::PowerReadings readings = A::decode<A::PowerReadings>(msg);
        a = readings.current;
        b = readings.voltage;
        c = readings.power;
        d = readings.shuntVoltage;
        e = readings.socTemperature;
        f = readings.adTemperature;
    }
    return result;
}

int Ctl_MgrIf::startAudioRecording(const char *path, int argument)
{
    return sendPath(T::CTL_MSG_START_AUDIO_RECORDING, path, "startAudioRecording", argument);
}

int Ctl_MgrIf::stopAudioRecording()
{
    return plain(T::CTL_MSG_STOP_AUDIO_RECORDING);
}

int Ctl_MgrIf::startAudioPlayback(const char *path, bool flag)
{
    // The flag uses the path layout's number, as 1 or 0.
    return sendPath(T::CTL_MSG_START_AUDIO_PLAYBACK, path, "startAudioPlayback", flag ? 1 : 0);
}

int Ctl_MgrIf::stopAudioPlayback()
{
    return plain(T::CTL_MSG_STOP_AUDIO_PLAYBACK);
}

int Ctl_MgrIf::audioUserNotification(userAudioSounds sound)
{
    Ctl_Msg msg = request(T::CTL_MSG_AUDIO_USER_NOTIFICATION, A::Sound{sound});
    return exchange(msg);
}

// The client's second text is the one at 104 both ways, but its third and
// fourth swap places between reading and writing; callers rely on that order.
int Ctl_MgrIf::getProbeFields(QString &t1, QString &t2, QString &t3, QString &t4, QString &s1, QString &s2, QString &s3,
    QString &s4, QString &w1, QString &w2, QString &w3)
{
    Ctl_Msg msg = request(T::CTL_MSG_GET_PROBE_CONFIG);
    bool answered;
    const int result = exchange(msg, &answered);
    if (!answered)
        return result;
    const A::ProbeConfig probe = A::decode<A::ProbeConfig>(msg);
    t1 = QString::fromUtf8(probe.text8);
    t2 = QString::fromUtf8(probe.text104);
    t3 = QString::fromUtf8(probe.text40);
    t4 = QString::fromUtf8(probe.text72);
    QString *shorts[] = {&s1, &s2, &s3, &s4};
    // The loop runs over the decoded array but writes through the pointer list, so both must keep
    // the same length. Numbers are handed out as decimal text.
    for (std::size_t i = 0; i < probe.shorts.size(); ++i)
        *shorts[i] = QString::number(probe.shorts[i]);
    QString *words[] = {&w1, &w2, &w3};
    for (std::size_t i = 0; i < probe.words.size(); ++i)
        *words[i] = QString::number(probe.words[i]);
    return result;
}

int Ctl_MgrIf::setProbeFields(const char *t1, const char *t2, const char *t3, const char *t4, int s1, int s2, int s3,
    int s4, int w1, int w2, int w3)
{
    A::ProbeConfig probe;
    probe.text8 = t1 ? t1 : "";
    probe.text104 = t2 ? t2 : "";
    // The third and fourth texts are crossed compared with getProbeFields(): what was read as t3
    // came from text40 and has to be passed as t4 to return to the same place.
    probe.text72 = t3 ? t3 : "";
    probe.text40 = t4 ? t4 : "";
    // These four travel as 16-bit signed numbers, so callers must keep them within -32768 to
    // 32767; the three words keep their full int range.
    probe.shorts = {
        static_cast<int16_t>(s1), static_cast<int16_t>(s2), static_cast<int16_t>(s3), static_cast<int16_t>(s4)};
    probe.words = {w1, w2, w3};
    Ctl_Msg msg = request(T::CTL_MSG_SET_PROBE_CONFIG, probe);
    return exchange(msg);
}

int Ctl_MgrIf::setFocus(Qdm_ScreenLocation_t location, bool flag)
{
    Ctl_Msg msg = request(T::CTL_MSG_SET_FOCUS, A::Focus{location, flag});
    return exchange(msg);
}

int Ctl_MgrIf::streamingSet(bool on)
{
    Ctl_Msg msg = request(T::CTL_MSG_STREAMING_SET, A::Switch{on});
    return exchange(msg);
}

int Ctl_MgrIf::streamingGet(bool &on)
{
    Ctl_Msg msg = request(T::CTL_MSG_STREAMING_GET);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered)
        on = A::decode<A::Switch>(msg).on;
    return result;
}

// An empty string can mean a failed exchange, an unterminated answer or an empty text; the caller
// cannot tell which.
QString Ctl_MgrIf::getLuaTests()
{
    Ctl_Msg msg = request(T::CTL_MSG_GET_LUA_TESTS);
    if (_sendAndGetResponse(msg) != CPF_OK)
        return QString();
    const A::Text answer = A::decode<A::Text>(msg);
    return answer.text ? QString::fromUtf8(*answer.text) : QString();
}

int Ctl_MgrIf::runLuaTest(int test, QString &result)
{
    Ctl_Msg msg = request(T::CTL_MSG_RUN_LUA_TEST, A::LuaTest{test, {}});
    bool answered;
    const int status = exchange(msg, &answered);
    if (answered) {
        // A result text without a terminator is not decoded: result keeps its old value and the
        // answer's status is still returned.
        if (const A::LuaTest answer = A::decode<A::LuaTest>(msg); answer.result)
            result = QString::fromUtf8(*answer.result);
    }
    return status;
}

int Ctl_MgrIf::lcdBacklightSet(bool on)
{
    Ctl_Msg msg = request(T::CTL_LCD_BACKLIGHT_SET, A::Switch{on});
    return exchange(msg);
}

// The Area layout puts height before width, so zoom(0, 0, 640, 480) is built as {0, 0, 480, 640}.
// Passing them on in parameter order would exchange the two.
int Ctl_MgrIf::zoom(int x, int y, int width, int height)
{
    Ctl_Msg msg = request(T::CTL_MSG_SET_ZOOM, A::Area{x, y, height, width});
    return exchange(msg);
}

int Ctl_MgrIf::setRoi(int a, int b, int c, int d)
{
    Ctl_Msg msg = request(T::CTL_MSG_SET_ROI, A::Roi{{a, b, c, d}});
    return exchange(msg);
}

int Ctl_MgrIf::setChainTestBehavior(bool a, bool b, bool c)
{
    Ctl_Msg msg = request(T::CTL_MSG_TEST_CHAIN, A::ChainTest{{a, b, c}});
    return exchange(msg);
}

int Ctl_MgrIf::checkProbeInterrupts(int &first, int &second)
{
    Ctl_Msg msg = request(T::CTL_MSG_CHECK_PROBE_REGISTER);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered) {
        const A::ProbeInterrupts probe = A::decode<A::ProbeInterrupts>(msg);
        first = probe.reg;
        second = probe.interrupt;
    }
    return result;
}

int Ctl_MgrIf::refreshClinicImage()
{
    return plain(T::CTL_MSG_REFRESH_CLINIC_NAME);
}

int Ctl_MgrIf::getFpgaDna(unsigned short *dna)
{
    Ctl_Msg msg = request(T::CTL_MSG_GET_FPGA_DNA);
    bool answered;
    const int result = exchange(msg, &answered);
    // A null dna is allowed and still performs the exchange. Otherwise the buffer must have room
    // for all of the answer's words, since no length is passed.
    if (answered && dna) {
        const A::FpgaDna answer = A::decode<A::FpgaDna>(msg);
        std::copy(answer.words.begin(), answer.words.end(), dna);
    }
    return result;
}

// Going through uint8_t keeps the number positive where char is signed: 'A' is 65 either way, but
// a byte of 0xE9 is sent as 233 and not as -23.
int Ctl_MgrIf::extractMetadata(const char *path, char fileType)
{
    // The file type's letter is the path's argument.
    return sendPath(T::CTL_MSG_EXTRACT_METADATA, path, "extractMetadata", static_cast<uint8_t>(fileType));
}

int Ctl_MgrIf::requestFPGAFullUpdate()
{
    return plain(T::CTL_MSG_REQUEST_FPGA_FULL_UPDATE);
}

// With no answer to wait for, the call returns once the request has been sent, so a good result
// does not mean that the shutdown has happened.
int Ctl_MgrIf::setShutdown(bool &answer)
{
    Ctl_Msg msg = request(T::CTL_MSG_SHUTDOWN);
    answer = false; // the kind awaits no answer
    return exchange(msg);
}

int Ctl_MgrIf::getIlcChains(QVariant &value)
{
    return readText(T::CTL_MSG_GET_ILC_CHAINS, "getIlcChains", value);
}

int Ctl_MgrIf::getIlcChainArgs(const QString &chain, QVariant &value)
{
    // Kept in a local because readText() takes a pointer, which has to stay valid for the whole
    // call.
    const QByteArray argument = chain.toUtf8();
    return readText(T::CTL_MSG_GET_ILC_CHAIN_ARGS, "getIlcChainArgs", value, &argument);
}

int Ctl_MgrIf::getIlcComponents(QVariant &value)
{
    return readText(T::CTL_MSG_GET_ILC_COMPONENTS, "getIlcComponents", value);
}

int Ctl_MgrIf::setIlcFrameRateMon(const QString &component)
{
    return sendText(T::CTL_MSG_SET_FR_MON_COMP, "setIlcFrameRateMon", component);
}

// Returns the transport's status alone; a status inside an answer is not passed on.
int Ctl_MgrIf::drawCircleInDSP(const unsigned short &a, const unsigned short &b, const unsigned short &c,
    const unsigned char &d, const unsigned char &e)
{
    Ctl_Msg msg = request(T::CTL_MSG_DSP_DRAW_CIRCLE, A::Circle{a, b, c, d, e});
    return _sendAndGetResponse(msg);
}
