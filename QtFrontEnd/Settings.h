#pragma once

#include "Cfg_Settings.h"
#include "Ctl_MgrIf.h"
#include "Ctl_Msg.h"

#include <QObject>
#include <QVariant>

class RegistrationProxy;

// The one way the front end reads, changes and watches settings. The control
// manager holds the master copy; this keeps a per-setting cache filled on
// first use, updated at once by the front end's own writes and again by the
// control manager's pushes. Watchers register with monitor() instead of
// polling.
class Settings : public QObject
{
    Q_OBJECT

public:
    // Connects the facade to the control manager at host (host order) and
    // port (the unit's fixed port unless told; a test's stand-in listens on a
    // port the system chose). Called once at start-up, before any setting is
    // read: the client is made on that first call, and a later call cannot
    // move it (false when it asks for another host or port).
    static bool setHost(unsigned int host, uint16_t port = Ctl_MgrIf::PORT);
    static bool exists(Cfg_Settings::SettingId id) { return id != Cfg_Settings::INVALID; }

    static QVariant value(Cfg_Settings::SettingId id);
    static Cfg_Settings::SettingLimits limits(Cfg_Settings::SettingId id);
    static bool fullscreen();
    static int viewMode();
    static bool videoFrozen();
    static bool ultrasoundFrozen();
    static bool scanningVisible();

    // False only when the write was dropped (unchanged, or refused by the
    // client because it does not fit a message).
    static bool setValue(Cfg_Settings::SettingId id, const QVariant &value,
        Ctl_MsgPayload::ApplyFormat format = Ctl_MsgPayload::APPLY_NORMAL);
    static int adjustValue(Cfg_Settings::SettingId id, int delta);
    static int circleValue(Cfg_Settings::SettingId id, int direction);
    static int adjustValueScaled(Cfg_Settings::SettingId id, int steps);
    static bool setVideoFreeze(bool frozen);
    static bool setScanningFreeze(int state);
    static bool setViewMode(Qdm_ViewMode_t mode, bool fullscreen, bool flag);
    static void clear(Cfg_Settings::SettingId id);
    static void changeUser(int user);

    // slot as given by Qt's SLOT() macro; its parameter type picks the signal.
    static void monitor(Cfg_Settings::SettingId id, QObject *receiver, const char *slot, bool immediate);
    static void monitorLimits(Cfg_Settings::SettingId id, QObject *receiver, const char *slot);

    // Where the error beep goes; the application object installs its own.
    using AudioHook = void (*)(userAudioSounds);
    static void setAudioHook(AudioHook hook);

public Q_SLOTS:
    void newValue(int id, const QVariant &value);
    void newLimits(int id, const Cfg_Settings::SettingLimits &limits);

private:
    Settings() = default;
    static RegistrationProxy *entry(Cfg_Settings::SettingId id);
    static RegistrationProxy *addRegistrationProxy(Cfg_Settings::SettingId id, bool fetchValue, bool fetchLimits);
    static void errorBeep();
};
