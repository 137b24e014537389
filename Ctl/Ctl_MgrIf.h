#pragma once

#include "Cfg_Settings.h"
#include "Cpf_IpcMbox.h"
#include "Cpf_Mutex.h"
#include "Ctl_Msg.h"

#include <QObject>
#include <QRect>
#include <QVariant>

#include <memory>
#include <string>

class Ctl_MgrIfThread;

// The process-wide client of the control manager: one blocking operation per
// request kind, exchanges serialised under one lock, and the control
// manager's pushes relayed as newValue / newLimits in the owner's thread.
class Ctl_MgrIf : public QObject
{
    Q_OBJECT

public:
    // The control manager's mailbox port on the unit.
    static constexpr uint16_t PORT = 35815;

    // The single client, made on the first call with that host (host order,
    // 127.0.0.1 is 2130706433) and the control manager's port there (a test's
    // stand-in listens on a port of its own); later arguments are ignored.
    static Ctl_MgrIf *Instance(unsigned int host = CPF_LOOPBACK_HOST, uint16_t port = PORT);

    ~Ctl_MgrIf() override;

    void setAudioFtn(void (*callback)(userAudioSounds)) { m_audioCallback = callback; }
    void msgMutexLock(int) { m_lock.lock(); }
    void msgMutexUnlock(int) { m_lock.unlock(); }
    unsigned int host() const { return m_host; }
    uint16_t port() const { return m_port; }

    // answered: whether the control manager answered at all; a record start
    // that was not answered may still have started a recording.
    int recordStart(int argument, bool *answered = nullptr);
    int recordStop();
    int recordStatus(bool &recording, unsigned int &count);
    int viewModeSet(Qdm_ViewMode_t mode, bool fullscreen, bool flag);
    int runLuaScript(const char *path);
    int set(Cfg_Settings::SettingId id, const QVariant &value,
        Ctl_MsgPayload::ApplyFormat format = Ctl_MsgPayload::APPLY_NORMAL);
    int get(Cfg_Settings::SettingId id, QVariant &value);
    int getMetadata(Qdm_ScreenLocation_t location, Cfg_Settings::SettingId id, QVariant &value);
    Cfg_Settings::SettingLimits limits(Cfg_Settings::SettingId id);
    int clear(Cfg_Settings::SettingId id);
    int resetProbeSettings();
    int resetUserSettings();
    int resetAllSettings();
    int restartLua();
    int setUser(int user);
    int getUser(int &user);
    int updateScreen(const QRect &rect);
    int stepFrame(int frames);
    int cineloopPlay(bool play);
    int cineloopSave(int &result, std::string &fileName);
    int cineloopSetStart();
    int cineloopSetEnd();
    int takeScreenShot();
    int saveScreenShot(const char *path);
    int saveVideo(const char *path);
    int saveComplete(int &percent);
    int setSource(
        Qdm_ScreenLocation_t location, Qdm_Source_t source, const char *path, bool first, bool force, bool third);
    int sourceHasAudioTag(Qdm_ScreenLocation_t location, bool &hasTag);
    int sourceHasPreviewTag(Qdm_ScreenLocation_t location, bool &hasTag);
    int playAudioTag(Qdm_ScreenLocation_t location);
    int powerMonitorGet(int &a, int &b, int &c, int &d, int &e, int &f);
    int startAudioRecording(const char *path, int argument);
    int stopAudioRecording();
    int startAudioPlayback(const char *path, bool flag);
    int stopAudioPlayback();
    int audioUserNotification(userAudioSounds sound);
    int getProbeFields(QString &t1, QString &t2, QString &t3, QString &t4, QString &s1, QString &s2, QString &s3,
        QString &s4, QString &w1, QString &w2, QString &w3);
    int setProbeFields(const char *t1, const char *t2, const char *t3, const char *t4, int s1, int s2, int s3, int s4,
        int w1, int w2, int w3);
    int setFocus(Qdm_ScreenLocation_t location, bool flag);
    int streamingSet(bool on);
    int streamingGet(bool &on);
    QString getLuaTests();
    int runLuaTest(int test, QString &result);
    int lcdBacklightSet(bool on);
    int zoom(int x, int y, int width, int height);
    int setRoi(int a, int b, int c, int d);
    int setChainTestBehavior(bool a, bool b, bool c);
    int checkProbeInterrupts(int &first, int &second);
    int refreshClinicImage();
    int getFpgaDna(unsigned short *dna);
    int extractMetadata(const char *path, char fileType);
    int requestFPGAFullUpdate();
    int setShutdown(bool &answer);
    int getIlcChains(QVariant &value);
    int getIlcChainArgs(const QString &chain, QVariant &value);
    int getIlcComponents(QVariant &value);
    int setIlcFrameRateMon(const QString &component);
    int drawCircleInDSP(const unsigned short &a, const unsigned short &b, const unsigned short &c,
        const unsigned char &d, const unsigned char &e);

Q_SIGNALS:
    void newValue(int id, QVariant value);
    void newLimits(int id, Cfg_Settings::SettingLimits limits);

private:
    Ctl_MgrIf(unsigned int host, uint16_t port);

    // One exchange: send, and when the kind awaits one, wait for the answer
    // into msg itself.
    Cpf_Status _sendAndGetResponse(Ctl_Msg &msg);
    // An exchange whose result is the transport's status, else the answer's.
    // answered: the exchange itself succeeded, so out-arguments may be filled.
    int exchange(Ctl_Msg &msg, bool *answered = nullptr);
    // A request without arguments.
    int plain(int kind);
    // A request about a screen location answered with a flag (Ctl_Args::Tag).
    int locationFlag(int kind, Qdm_ScreenLocation_t location, bool &flag);
    // Every request that names a file (Ctl_Args::Path): refused, logged with
    // the caller's name, when the path does not fit.
    int sendPath(int kind, const char *path, const char *function, int argument = 0);
    int readText(int kind, const char *function, QVariant &value, const QByteArray *argument = nullptr);
    int readSetting(int kind, const char *function, Cfg_Settings::SettingId id, int location, QVariant &value);
    int sendText(int kind, const char *function, const QString &text);

    Cpf_IpcMbox<Ctl_Msg> m_mailbox;
    std::unique_ptr<Ctl_MgrIfThread> m_thread;
    const unsigned int m_host;
    const uint16_t m_port;
    Cpf_Mutex m_lock;
    void (*m_audioCallback)(userAudioSounds) = nullptr;

    bool m_sourceSent = false;
    Qdm_ScreenLocation_t m_lastLocation = QDM_SCREEN_LOCATION_WHOLE;
    Qdm_Source_t m_lastSource = QDM_SOURCE_LIVE;
};
