#include "Ctl_MgrIf.h"

#include "Cfg_SecretSettings.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIfThread.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {
using T = Ctl_MsgTypes;
namespace F = Ctl_MsgField;

constexpr int kSlowAnswerMs = 3000;

// Settings whose write must not overtake what the control manager is still
// doing: each write is preceded by an exchange that waits for its answer.
bool needsSync(Cfg_Settings::SettingId id)
{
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
    case Cfg_Settings::VIDEO_FROZEN:
        return true;
    default:
        return false;
    }
}

Ctl_Msg request(int kind)
{
    Ctl_Msg msg;
    msg.type = kind;
    return msg;
}

const char *nameOf(int id)
{
    const char *name = Cfg_Settings::settingName(id);
    return name ? name : "?";
}

bool isLoopback(unsigned int host) { return (host >> 24) == 127; }
} // namespace

Ctl_MgrIf *Ctl_MgrIf::Instance(unsigned int host)
{
    // Destroyed at exit, which stops the receive thread and releases the socket.
    static const std::unique_ptr<Ctl_MgrIf> instance(new Ctl_MgrIf(host));
    return instance.get();
}

Ctl_MgrIf::Ctl_MgrIf(unsigned int host)
    // The control manager runs on this device: listen on loopback only, unless
    // it was told to live elsewhere.
    : m_mailbox(0, isLoopback(host) ? CPF_LOOPBACK_HOST : CPF_ANY_HOST),
      m_thread(std::make_unique<Ctl_MgrIfThread>(m_mailbox)), m_host(host)
{
    m_mailbox.setPeer(host, PORT);
    m_mailbox.open();
    m_thread->start();
    connect(m_thread.get(), &Ctl_MgrIfThread::newValue, this, &Ctl_MgrIf::newValue, Qt::QueuedConnection);
    connect(m_thread.get(), &Ctl_MgrIfThread::newLimits, this, &Ctl_MgrIf::newLimits, Qt::QueuedConnection);
}

Ctl_MgrIf::~Ctl_MgrIf()
{
    m_thread->stop();
    m_mailbox.close();
}

Cpf_Status Ctl_MgrIf::_sendAndGetResponse(Ctl_Msg &msg)
{
    Cpf_IpcMsg<Ctl_Msg> datagram(CPF_IPC_MSG_PAYLOAD);
    datagram.payloadSet(msg);
    const bool awaits = Ctl_MsgAwaitsReply(msg.type);
    QElapsedTimer timer;
    if (awaits)
        timer.start();

    m_lock.lock();
    if (awaits)
        m_thread->flush();
    Cpf_Status status = m_mailbox.send(datagram, m_host, PORT);
    if (status != CPF_OK) {
        cpf_log("%s - send ipcmsg to ctl failed status:%d", "_sendAndGetResponse", int(status));
    } else if (awaits) {
        const QString requestName = MsgString(msg);
        status = m_thread->receive(msg);
        if (status != CPF_OK) {
            cpf_log("%s - receive msg response failed for %s, status:%d", "_sendAndGetResponse",
                    qPrintable(requestName), int(status));
        } else {
            const QString answerName = MsgString(msg);
            if (answerName != requestName) {
                cpf_trace(0, "TRACE: ERROR!  Ctl_MgrIf::_sendAndGetResponse(%s) returned %s\n",
                          qPrintable(requestName), qPrintable(answerName));
                // An answer to some other request must not fill this caller's
                // out-arguments; its own answer, if it comes, is flushed later.
                status = CPF_COM_ERROR;
            } else if (timer.elapsed() > kSlowAnswerMs) {
                cpf_trace(0, "TRACE: Ctl_MgrIf::_sendAndGetResponse(%s) took %d ms\n", qPrintable(requestName),
                          int(timer.elapsed()));
            }
        }
    }
    m_lock.unlock();
    return status;
}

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

int Ctl_MgrIf::locationFlag(int kind, Qdm_ScreenLocation_t location, bool &flag)
{
    Ctl_Msg msg = request(kind);
    msg.setI32(F::LOCATION, location);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered)
        flag = msg.i32(8) != 0;
    return result;
}

int Ctl_MgrIf::sendPath(int kind, const char *path, const char *function, int extraArgument, bool hasExtra)
{
    Ctl_Msg msg = request(kind);
    const QByteArray bytes(path ? path : "");
    // A path that does not fit with its terminator would reach the control
    // manager unterminated: refused instead.
    if (!msg.setText(F::PATH, F::PATH_SIZE, bytes, F::PATH_SIZE - 1)) {
        cpf_log("%s %s - path too long (%d bytes)", "Ctl_MgrIf", function, int(bytes.size()));
        return CPF_INSUF_RES;
    }
    if (hasExtra)
        msg.setI32(F::PATH_ARG, extraArgument);
    return exchange(msg);
}

int Ctl_MgrIf::readText(int kind, const char *function, QVariant &value, const QByteArray *argument)
{
    Ctl_Msg msg = request(kind);
    if (argument && !msg.setText(F::TEXT, F::TEXT_SIZE, *argument, F::VALUE_MAX_SEND)) {
        cpf_log("%s %s - Can't convert variant to byte array, value too big (%s)", "Ctl_MgrIf", function,
                argument->constData());
        return CPF_INSUF_RES;
    }
    const Cpf_Status status = _sendAndGetResponse(msg);
    if (status != CPF_OK)
        return status;
    if (!msg.isTerminated(F::TEXT, F::TEXT_SIZE)) {
        const int id = msg.i32(F::ID);
        cpf_log("%s %s - Receive variant for id %s(%d) not NULL terminated", "Ctl_MgrIf", function, nameOf(id), id);
        return CPF_INSUF_RES;
    }
    value = QVariant(msg.text(F::TEXT, F::TEXT_SIZE));
    return msg.status;
}

int Ctl_MgrIf::sendText(int kind, const char *function, const QString &text)
{
    Ctl_Msg msg = request(kind);
    const QByteArray bytes = text.toUtf8();
    if (!msg.setText(F::TEXT, F::TEXT_SIZE, bytes, F::VALUE_MAX_SEND)) {
        cpf_log("%s %s - Can't convert variant to byte array, value too big (%s)", "Ctl_MgrIf", function,
                bytes.constData());
        return CPF_INSUF_RES;
    }
    return _sendAndGetResponse(msg);
}

int Ctl_MgrIf::readSetting(int kind, const char *function, Cfg_Settings::SettingId id, int location, QVariant &value)
{
    Ctl_Msg msg = request(kind);
    msg.setI32(F::ID, id);
    if (location >= 0)
        msg.setI32(F::LOCATION, location);
    const Cpf_Status status = _sendAndGetResponse(msg);
    if (status != CPF_OK) {
        qDebug("------------------- ERROR!!!!! _sendAndGetResponse() returned error status %d!", int(status));
        return status;
    }
    const int got = msg.i32(F::ID);
    if (got != id) {
        cpf_trace(0, "TRACE: ERROR!!! Ctl_MgrIf::get() requested ID %s(%d), got back ID %s(%d)\n", nameOf(id), int(id),
                  nameOf(got), got);
        return CPF_COM_ERROR;
    }
    if (!msg.isTerminated(F::VALUE, F::TEXT_SIZE)) {
        cpf_log("%s %s - Receive variant for id %s(%d) not NULL terminated", "Ctl_MgrIf", function, nameOf(id), int(id));
        return CPF_INSUF_RES;
    }
    value = QVariant(msg.text(F::VALUE, F::TEXT_SIZE));
    return msg.status;
}

int Ctl_MgrIf::set(Cfg_Settings::SettingId id, const QVariant &value, Ctl_MsgPayload::ApplyFormat format)
{
    const QByteArray bytes = value.toByteArray();
    Ctl_Msg msg = request(T::CFG_MSG_SET);
    msg.setI32(F::ID, id);
    msg.setI32(F::FORMAT, format);
    // A value that does not fit is refused, never sent cut and unterminated.
    if (!msg.setText(F::VALUE, F::TEXT_SIZE, bytes, F::VALUE_MAX_SEND)) {
        cpf_log("%s %s - Can't convert variant to byte array, for id %d, value too big (%s)", "Ctl_MgrIf", "set",
                int(id), Cfg_loggableValue(id, bytes).constData());
        return CPF_INSUF_RES;
    }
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

Cfg_Settings::SettingLimits Ctl_MgrIf::limits(Cfg_Settings::SettingId id)
{
    Cfg_Settings::SettingLimits limits;
    Ctl_Msg msg = request(T::CFG_MSG_GET_LIMITS);
    msg.setI32(F::ID, id);
    if (_sendAndGetResponse(msg) != CPF_OK || msg.status != CPF_OK)
        return limits;
    limits = Cfg_Settings::SettingLimits(QVariant(0), msg.i32(F::LIMIT_MIN), msg.i32(F::LIMIT_MAX),
                                         msg.i32(F::LIMIT_STEP), msg.i32(F::LIMIT_ENABLED) != 0);
    QVariant defaultValue;
    if (QVariantFromBuffer(msg, F::LIMIT_DEFAULT, defaultValue) == CPF_OK)
        limits.setDefaultValue(defaultValue);
    return limits;
}

int Ctl_MgrIf::clear(Cfg_Settings::SettingId id)
{
    Ctl_Msg msg = request(T::CFG_MSG_CLEAR_SETTING);
    msg.setI32(F::ID, id);
    return exchange(msg);
}

int Ctl_MgrIf::recordStart(int argument)
{
    Ctl_Msg msg = request(T::CTL_MSG_RECORD_START);
    msg.setI32(8, argument);
    return exchange(msg);
}

int Ctl_MgrIf::recordStop() { return plain(T::CTL_MSG_RECORD_STOP); }

int Ctl_MgrIf::recordStatus(bool &recording, unsigned int &count)
{
    Ctl_Msg msg = request(T::CTL_MSG_RECORD_STATUS);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered) {
        recording = msg.u8(8) != 0;
        count = msg.u32(12);
    }
    return result;
}

int Ctl_MgrIf::viewModeSet(Qdm_ViewMode_t mode, bool fullscreen, bool flag)
{
    Ctl_Msg msg = request(T::CTL_MSG_VIEW_MODE_SET);
    msg.setI32(8, mode);
    msg.setU8(12, fullscreen);
    msg.setU8(13, flag);
    return exchange(msg);
}

int Ctl_MgrIf::runLuaScript(const char *path) { return sendPath(T::CTL_MSG_RUN_LUA_SCRIPT, path, "runLuaScript"); }

int Ctl_MgrIf::resetProbeSettings() { return plain(T::CTL_MSG_RESET_PROBE_SETTINGS); }

int Ctl_MgrIf::resetUserSettings() { return plain(T::CTL_MSG_RESET_USER_SETTINGS); }

int Ctl_MgrIf::resetAllSettings() { return plain(T::CTL_MSG_RESET_ALL_SETTINGS); }

int Ctl_MgrIf::restartLua() { return plain(T::CTL_MSG_RESTART_LUA); }

int Ctl_MgrIf::setUser(int user)
{
    Ctl_Msg msg = request(T::CFG_MSG_SET_USER);
    msg.setI32(8, user);
    return exchange(msg);
}

int Ctl_MgrIf::getUser(int &user)
{
    Ctl_Msg msg = request(T::CFG_MSG_GET_USER);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered)
        user = msg.i32(8);
    return result;
}

int Ctl_MgrIf::updateScreen(const QRect &rect)
{
    Ctl_Msg msg = request(T::CTL_MSG_UPDATE_SCREEN);
    msg.setI32(8, rect.left());
    msg.setI32(12, rect.top());
    msg.setI32(16, rect.height());
    msg.setI32(20, rect.width());
    return exchange(msg);
}

int Ctl_MgrIf::stepFrame(int frames)
{
    Ctl_Msg msg = request(T::CTL_MSG_STEP_FRAME);
    msg.setI32(8, frames);
    return exchange(msg);
}

int Ctl_MgrIf::cineloopPlay(bool play)
{
    Ctl_Msg msg = request(T::CTL_MSG_CINELOOP_PLAY);
    msg.setU8(8, play);
    return exchange(msg);
}

int Ctl_MgrIf::cineloopSave(int &result, std::string &fileName)
{
    Ctl_Msg msg = request(T::CTL_MSG_CINELOOP_SAVE);
    bool answered;
    const int status = exchange(msg, &answered);
    if (answered) {
        result = msg.i32(8);
        fileName = msg.text(18, Ctl_Msg::SIZE - 18).toStdString();
    }
    return status;
}

int Ctl_MgrIf::cineloopSetStart() { return plain(T::CTL_MSG_CINELOOP_START_SET); }

int Ctl_MgrIf::cineloopSetEnd() { return plain(T::CTL_MSG_CINELOOP_END_SET); }

int Ctl_MgrIf::takeScreenShot() { return plain(T::CTL_MSG_SCREENSHOT_TAKE); }

int Ctl_MgrIf::saveScreenShot(const char *path) { return sendPath(T::CTL_MSG_SCREENSHOT_SAVE, path, "saveScreenShot"); }

int Ctl_MgrIf::saveVideo(const char *path) { return sendPath(T::CTL_MSG_VIDEO_SAVE, path, "saveVideo"); }

int Ctl_MgrIf::saveComplete(int &percent)
{
    Ctl_Msg msg = request(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered)
        percent = msg.i32(8);
    return result;
}

int Ctl_MgrIf::setSource(Qdm_ScreenLocation_t location, Qdm_Source_t source, const char *path, bool first, bool force,
                         bool third)
{
    // Showing live scanning where it already shows is a no-op for the control
    // manager; a stored file is always sent again.
    if (m_sourceSent && location == m_lastLocation && source == m_lastSource && source == QDM_SOURCE_LIVE && !force)
        return CPF_OK;
    Ctl_Msg msg = request(T::CTL_MSG_SET_SOURCE);
    msg.setI32(8, source);
    msg.setI32(12, location);
    msg.setU8(16, first);
    msg.setU8(17, third);
    if (path && !msg.setText(18, F::PATH_SIZE, QByteArray(path), F::PATH_SIZE - 1)) {
        cpf_log("%s %s - path too long (%d bytes)", "Ctl_MgrIf", "setSource", int(qstrlen(path)));
        return CPF_INSUF_RES;
    }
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
    Ctl_Msg msg = request(T::CTL_MSG_PLAY_AUDIO_TAG);
    msg.setI32(F::LOCATION, location);
    return exchange(msg);
}

int Ctl_MgrIf::powerMonitorGet(int &a, int &b, int &c, int &d, int &e, int &f)
{
    Ctl_Msg msg = request(T::CTL_MSG_POWER_MONITOR);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered) {
        a = msg.i32(8);
        b = msg.i32(16);
        c = msg.i32(12);
        d = msg.i32(20);
        e = msg.i32(24);
        f = msg.i32(28);
    }
    return result;
}

int Ctl_MgrIf::startAudioRecording(const char *path, int argument)
{
    return sendPath(T::CTL_MSG_START_AUDIO_RECORDING, path, "startAudioRecording", argument, true);
}

int Ctl_MgrIf::stopAudioRecording() { return plain(T::CTL_MSG_STOP_AUDIO_RECORDING); }

int Ctl_MgrIf::startAudioPlayback(const char *path, bool flag)
{
    return sendPath(T::CTL_MSG_START_AUDIO_PLAYBACK, path, "startAudioPlayback", flag ? 1 : 0, true);
}

int Ctl_MgrIf::stopAudioPlayback() { return plain(T::CTL_MSG_STOP_AUDIO_PLAYBACK); }

int Ctl_MgrIf::audioUserNotification(userAudioSounds sound)
{
    Ctl_Msg msg = request(T::CTL_MSG_AUDIO_USER_NOTIFICATION);
    msg.setI32(8, sound);
    return exchange(msg);
}

namespace {
// The probe configuration: four 32-byte texts and seven numbers.
constexpr int kProbeText = 32;
constexpr int kProbeShorts[] = {136, 138, 140, 142};
constexpr int kProbeWords[] = {144, 148, 152};
} // namespace

int Ctl_MgrIf::getProbeFields(QString &t1, QString &t2, QString &t3, QString &t4, QString &s1, QString &s2,
                              QString &s3, QString &s4, QString &w1, QString &w2, QString &w3)
{
    Ctl_Msg msg = request(T::CTL_MSG_GET_PROBE_CONFIG);
    bool answered;
    const int result = exchange(msg, &answered);
    if (!answered)
        return result;
    t1 = QString::fromUtf8(msg.text(8, kProbeText));
    t2 = QString::fromUtf8(msg.text(104, kProbeText));
    t3 = QString::fromUtf8(msg.text(40, kProbeText));
    t4 = QString::fromUtf8(msg.text(72, kProbeText));
    QString *shorts[] = {&s1, &s2, &s3, &s4};
    for (int i = 0; i < 4; ++i)
        *shorts[i] = QString::number(msg.i16(kProbeShorts[i]));
    QString *words[] = {&w1, &w2, &w3};
    for (int i = 0; i < 3; ++i)
        *words[i] = QString::number(msg.i32(kProbeWords[i]));
    return result;
}

int Ctl_MgrIf::setProbeFields(const char *t1, const char *t2, const char *t3, const char *t4, int s1, int s2, int s3,
                              int s4, int w1, int w2, int w3)
{
    Ctl_Msg msg = request(T::CTL_MSG_SET_PROBE_CONFIG);
    msg.setFixed(8, kProbeText, QByteArray(t1 ? t1 : ""));
    msg.setFixed(104, kProbeText, QByteArray(t2 ? t2 : ""));
    msg.setFixed(72, kProbeText, QByteArray(t3 ? t3 : ""));
    msg.setFixed(40, kProbeText, QByteArray(t4 ? t4 : ""));
    const int shorts[] = {s1, s2, s3, s4};
    for (int i = 0; i < 4; ++i)
        msg.setI16(kProbeShorts[i], static_cast<int16_t>(shorts[i]));
    const int words[] = {w1, w2, w3};
    for (int i = 0; i < 3; ++i)
        msg.setI32(kProbeWords[i], words[i]);
    return exchange(msg);
}

int Ctl_MgrIf::setFocus(Qdm_ScreenLocation_t location, bool flag)
{
    Ctl_Msg msg = request(T::CTL_MSG_SET_FOCUS);
    msg.setI32(8, location);
    msg.setU8(12, flag);
    return exchange(msg);
}

int Ctl_MgrIf::streamingSet(bool on)
{
    Ctl_Msg msg = request(T::CTL_MSG_STREAMING_SET);
    msg.setU8(8, on);
    return exchange(msg);
}

int Ctl_MgrIf::streamingGet(bool &on)
{
    Ctl_Msg msg = request(T::CTL_MSG_STREAMING_GET);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered)
        on = msg.u8(8) != 0;
    return result;
}

QString Ctl_MgrIf::getLuaTests()
{
    Ctl_Msg msg = request(T::CTL_MSG_GET_LUA_TESTS);
    if (_sendAndGetResponse(msg) != CPF_OK || !msg.isTerminated(F::TEXT, F::TEXT_SIZE))
        return QString();
    return QString::fromUtf8(msg.text(F::TEXT, F::TEXT_SIZE));
}

int Ctl_MgrIf::runLuaTest(int test, QString &result)
{
    Ctl_Msg msg = request(T::CTL_MSG_RUN_LUA_TEST);
    msg.setI32(8, test);
    bool answered;
    const int status = exchange(msg, &answered);
    if (answered && msg.isTerminated(F::TEXT, F::TEXT_SIZE))
        result = QString::fromUtf8(msg.text(F::TEXT, F::TEXT_SIZE));
    return status;
}

int Ctl_MgrIf::lcdBacklightSet(bool on)
{
    Ctl_Msg msg = request(T::CTL_LCD_BACKLIGHT_SET);
    msg.setU8(8, on);
    return exchange(msg);
}

int Ctl_MgrIf::zoom(int x, int y, int width, int height)
{
    Ctl_Msg msg = request(T::CTL_MSG_SET_ZOOM);
    msg.setI32(8, x);
    msg.setI32(12, y);
    msg.setI32(16, height);
    msg.setI32(20, width);
    return exchange(msg);
}

int Ctl_MgrIf::setRoi(int a, int b, int c, int d)
{
    Ctl_Msg msg = request(T::CTL_MSG_SET_ROI);
    msg.setI32(8, a);
    msg.setI32(12, b);
    msg.setI32(16, c);
    msg.setI32(20, d);
    return exchange(msg);
}

int Ctl_MgrIf::setChainTestBehavior(bool a, bool b, bool c)
{
    Ctl_Msg msg = request(T::CTL_MSG_TEST_CHAIN);
    msg.setI32(8, a ? 1 : 0);
    msg.setI32(12, b ? 1 : 0);
    msg.setI32(16, c ? 1 : 0);
    return exchange(msg);
}

int Ctl_MgrIf::checkProbeInterrupts(int &first, int &second)
{
    Ctl_Msg msg = request(T::CTL_MSG_CHECK_PROBE_REGISTER);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered) {
        first = msg.i32(8);
        second = msg.i32(12);
    }
    return result;
}

int Ctl_MgrIf::refreshClinicImage() { return plain(T::CTL_MSG_REFRESH_CLINIC_NAME); }

int Ctl_MgrIf::getFpgaDna(unsigned short *dna)
{
    Ctl_Msg msg = request(T::CTL_MSG_GET_FPGA_DNA);
    bool answered;
    const int result = exchange(msg, &answered);
    if (answered && dna)
        for (int i = 0; i < 4; ++i)
            dna[i] = msg.u16(8 + 2 * i);
    return result;
}

int Ctl_MgrIf::extractMetadata(const char *path, char fileType)
{
    Ctl_Msg msg = request(T::CTL_MSG_EXTRACT_METADATA);
    const QByteArray bytes(path ? path : "");
    if (!msg.setText(F::PATH, F::PATH_SIZE, bytes, F::PATH_SIZE - 1)) {
        cpf_log("%s %s - path too long (%d bytes)", "Ctl_MgrIf", "extractMetadata", int(bytes.size()));
        return CPF_INSUF_RES;
    }
    msg.setU8(F::PATH_ARG, static_cast<uint8_t>(fileType));
    return exchange(msg);
}

int Ctl_MgrIf::requestFPGAFullUpdate() { return plain(T::CTL_MSG_REQUEST_FPGA_FULL_UPDATE); }

int Ctl_MgrIf::setShutdown(bool &answer)
{
    Ctl_Msg msg = request(T::CTL_MSG_SHUTDOWN);
    answer = false; // the kind awaits no answer
    return exchange(msg);
}

int Ctl_MgrIf::getIlcChains(QVariant &value) { return readText(T::CTL_MSG_GET_ILC_CHAINS, "getIlcChains", value); }

int Ctl_MgrIf::getIlcChainArgs(const QString &chain, QVariant &value)
{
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

int Ctl_MgrIf::drawCircleInDSP(const unsigned short &a, const unsigned short &b, const unsigned short &c,
                               const unsigned char &d, const unsigned char &e)
{
    Ctl_Msg msg = request(T::CTL_MSG_DSP_DRAW_CIRCLE);
    msg.setU16(8, a);
    msg.setU16(10, b);
    msg.setU16(12, c);
    msg.setU8(14, d);
    msg.setU8(15, e);
    return _sendAndGetResponse(msg);
}
