/*
 * Reads and writes the unit's settings through the control manager's client and caches each one
 * used in a registry entry. The first read of a setting makes its entry and fetches value and
 * limits; later reads are answered from the entry. A write is checked against the cache and the
 * limits, goes to the client, and only then into the entry, whose signals tell the watchers.
 * Pushes take the other way, from the client's signals through the newValue and newLimits slots
 * into the same entries. They arrive only once setHost has made the receiver and connected it.
 */
#include "Settings.h"

#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "Registry.h"
#include "SettingsLock_p.h"

#include <QDebug>
#include <QHash>
#include <QPointer>

#include <atomic>

namespace {
using Id = Cfg_Settings::SettingId;

// Entries are added and never taken out, so a pointer got from here stays usable after the lock is
// released.
QHash<int, RegistrationProxy *> &registry()
{
    static QHash<int, RegistrationProxy *> hash;
    return hash;
}

// Null until setHost has run, which makes it the mark of being connected as well.
Settings *&receiverInstance()
{
    static Settings *instance = nullptr;
    return instance;
}

std::atomic<Settings::AudioHook> g_audioHook{nullptr};

Ctl_MgrIf *client()
{
    return Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST);
}

// Whether a write repeats the cached value. The cache holds wire values as
// byte arrays and own writes as given, so the new value is compared in the
// cached value's type: the integer 5 repeats a cached "5".
bool repeatsCached(const QVariant &cached, const QVariant &value)
{
    // With nothing valid on either side there is nothing to compare, so the write counts as a
    // change and goes out.
    if (!cached.isValid() || !value.isValid())
        return false;
    // A cached "true" is repeated by the bool true, whose text is "true"; a cached "1" is not, and
    // that write goes out.
    QVariant converted = value;
    if (converted.metaType() != cached.metaType() && !converted.convert(cached.metaType()))
        return false;
    return converted == cached;
}

// Text that is no whole number gives 0, and so does "true"; callers cannot tell that from a real
// 0.
int asInt(const QVariant &value)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    return ok ? v : 0;
}
} // namespace

QRecursiveMutex &settingsCacheMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

bool Settings::setHost(unsigned int host, uint16_t port)
{
    Ctl_MgrIf *mgr = Ctl_MgrIf::Instance(host, port);
    // Instance may hand back a client made earlier for another host or port, so what it really
    // uses is compared with the request. On a mismatch the receiver is still connected, and the
    // caller learns of it by the false returned.
    const bool asked = mgr->host() == host && mgr->port() == port;
    if (!asked)
        CPF_LOG(ERROR, "Settings") << "the control manager's client talks to port " << mgr->port() << " already; port "
                                   << port << " was asked for";
    if (receiverInstance())
        return asked; // connected already: a second connection would deliver every push twice
    // The receiver belongs to the thread of this first call, and entries made from now on are
    // moved to that thread.
    receiverInstance() = new Settings;
    connect(mgr, &Ctl_MgrIf::newValue, receiverInstance(), &Settings::newValue);
    connect(mgr, &Ctl_MgrIf::newLimits, receiverInstance(), &Settings::newLimits);
    return asked;
}

void Settings::setAudioHook(AudioHook hook)
{
    g_audioHook = hook;
}

void Settings::errorBeep()
{
    // Loaded once, so that the pointer tested is the pointer called even if another thread changes
    // the hook in between. Without a hook there is no sound.
    if (AudioHook hook = g_audioHook.load())
        hook(AUDIO_ERROR);
}

// Only looks: null means the setting is not cached yet, and nothing is fetched for it.
RegistrationProxy *Settings::entry(Id id)
{
    const SettingsLocker lock;
    return registry().value(id, nullptr);
}

RegistrationProxy *Settings::addRegistrationProxy(Id id, bool fetchValue, bool fetchLimits)
{
    if (id == Cfg_Settings::INVALID)
        return nullptr;
    // Held from the lookup to the end of the fetches, so that two threads asking for the same new
    // setting get one entry, already filled. An entry that exists is returned as it is, whatever
    // the two flags ask.
    const SettingsLocker lock;
    if (RegistrationProxy *existing = registry().value(id, nullptr))
        return existing;
    auto *proxy = new RegistrationProxy;
    // Entries live in the facade's thread whoever made them, so that watchers
    // in the GUI thread get direct calls from GUI-thread writes.
    if (receiverInstance() && proxy->thread() != receiverInstance()->thread())
        proxy->moveToThread(receiverInstance()->thread());
    registry().insert(id, proxy);
    // Stored directly rather than through the entry's newValue: a first fetch is no change and
    // fires no signal.
    if (fetchValue)
        client()->get(id, proxy->m_value);
    if (fetchLimits)
        proxy->m_limits = client()->limits(id);
    return proxy;
}

QVariant Settings::value(Id id)
{
    if (id == Cfg_Settings::INVALID)
        return QVariant();
    return addRegistrationProxy(id, true, true)->value();
}

Cfg_Settings::SettingLimits Settings::limits(Id id)
{
    // Disabled limits also steer setValue: a write to INVALID sends no value of its own.
    if (id == Cfg_Settings::INVALID) {
        Cfg_Settings::SettingLimits disabled;
        disabled.setEnabled(false);
        return disabled;
    }
    return addRegistrationProxy(id, true, true)->limits();
}

bool Settings::fullscreen()
{
    return asInt(value(Cfg_Settings::FULLSCREEN)) != 0;
}
int Settings::viewMode()
{
    return asInt(value(Cfg_Settings::VIEW_MODE));
}
bool Settings::videoFrozen()
{
    // The unit reports a number, while setVideoFreeze writes a bool, whose
    // text comes back as "true": either spelling of frozen counts.
    const QVariant frozen = value(Cfg_Settings::VIDEO_FROZEN);
    return asInt(frozen) != 0 || frozen.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
bool Settings::ultrasoundFrozen()
{
    return asInt(value(Cfg_Settings::SCANNING_FROZEN)) != 0;
}

bool Settings::scanningVisible()
{
    const int location = asInt(value(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION));
    switch (viewMode()) {
    case QDM_VIEW_MODE_SINGLE: return location == QDM_SCREEN_LOCATION_WHOLE;
    case QDM_VIEW_MODE_DUAL: return location == QDM_SCREEN_LOCATION_LEFT || location == QDM_SCREEN_LOCATION_RIGHT;
    default: return false;
    }
}

bool Settings::setValue(Id id, const QVariant &value, Ctl_MsgPayload::ApplyFormat format)
{
    // APPLY_NOW goes out even when the value is the cached one. For the other formats only an
    // existing entry is asked, so the first write to a setting not cached yet is never dropped as
    // a repeat.
    if (format != Ctl_MsgPayload::APPLY_NOW) {
        if (RegistrationProxy *proxy = entry(id); proxy && repeatsCached(proxy->value(), value))
            return false;
    }
    const Cfg_Settings::SettingLimits live = limits(id);
    if (live.enabled()) {
        // A value the client refuses (it does not fit a message) never reached
        // the control manager: the cache must not pretend it did.
        if (client()->set(id, value, format) == CPF_INSUF_RES)
            return false;
        // The limits call above has made the entry if there was none, so a first write is cached
        // and announced too.
        if (RegistrationProxy *proxy = entry(id))
            proxy->newValue(value);
        return true;
    }
    // The disabled setting's value is neither sent nor cached, but the request to apply now still
    // reaches the client, under INVALID.
    if (format == Ctl_MsgPayload::APPLY_NOW)
        client()->set(Cfg_Settings::INVALID, QVariant(0), Ctl_MsgPayload::APPLY_NOW);
    return true;
}

int Settings::adjustValue(Id id, int delta)
{
    const int current = asInt(value(id));
    const Cfg_Settings::SettingLimits live = limits(id);
    // Limits without a range (the fetch failed, or the setting has none)
    // cannot be adjusted: clamping to them would write a maximum of -1.
    if (!live.enabled() || !live.hasRange()) {
        errorBeep();
        return current;
    }
    // In a range of 0 to 10, 9 adjusted by 3 gives 12, which beeps and becomes 10. Another step up
    // beeps again, but setValue drops the write as a repeat.
    int next = current + delta;
    if (next > live.maximum()) {
        errorBeep();
        next = live.maximum();
    } else if (next < live.minimum()) {
        errorBeep();
        next = live.minimum();
    }
    setValue(id, next, Ctl_MsgPayload::APPLY_NORMAL);
    return next;
}

int Settings::circleValue(Id id, int direction)
{
    const int current = asInt(value(id));
    const Cfg_Settings::SettingLimits live = limits(id);
    if (!live.enabled() || !live.hasRange()) {
        errorBeep();
        return current;
    }
    // Stepping past an end lands on the opposite end and carries no remainder: in a range of 0 to
    // 10 with step 3, 9 goes up to 0, and 0 goes down to 10. A direction of 0 counts as up.
    int next;
    if (direction < 0) {
        next = current - live.step();
        if (next < live.minimum())
            next = live.maximum();
    } else {
        next = current + live.step();
        if (next > live.maximum())
            next = live.minimum();
    }
    setValue(id, next, Ctl_MsgPayload::APPLY_NORMAL);
    return next;
}

int Settings::adjustValueScaled(Id id, int steps)
{
    const int current = asInt(value(id));
    const Cfg_Settings::SettingLimits live = limits(id);
    if (!live.enabled() || !live.hasRange()) {
        errorBeep();
        return current;
    }
    if (live.step() == 0)
        return current; // no step to scale by: the value stays
    // The whole-number division first drops what lies beyond a multiple of the step: with step 5,
    // 12 goes to 15 for one step up and to 5 for one down. Clamping comes after, without a beep,
    // so an end that is no multiple can still be reached.
    const int target = live.step() * (steps + current / live.step());
    int next = target > live.maximum() ? live.maximum() : qMax(target, live.minimum());
    setValue(id, next, Ctl_MsgPayload::APPLY_NORMAL);
    return next;
}

bool Settings::setVideoFreeze(bool frozen)
{
    return setValue(Cfg_Settings::VIDEO_FROZEN, frozen, Ctl_MsgPayload::APPLY_NORMAL);
}

bool Settings::setScanningFreeze(int state)
{
    return setValue(Cfg_Settings::SCANNING_FROZEN, state, Ctl_MsgPayload::APPLY_NORMAL);
}

bool Settings::setViewMode(Qdm_ViewMode_t mode, bool full, bool flag)
{
    // The flag is not compared: a call that differs in nothing else sends nothing.
    if (full == fullscreen() && mode == viewMode())
        return false;
    // The cache is not written here; fullscreen and viewMode give the old answer until a new value
    // comes in through the newValue slot.
    client()->viewModeSet(mode, full, flag);
    return true;
}

void Settings::clear(Id id)
{
    if (id == Cfg_Settings::INVALID)
        return;
    client()->clear(id);
    // Read back from the client, since the value after clearing is not known here. Only an
    // existing entry is updated; otherwise the next read fetches it.
    QVariant fresh;
    client()->get(id, fresh);
    if (RegistrationProxy *proxy = entry(id))
        proxy->newValue(fresh);
}

void Settings::changeUser(int user)
{
    int current = -1;
    // Only a confirmed match ends the call early; when the user cannot be read, the switch goes
    // ahead.
    if (client()->getUser(current) == CPF_OK && current == user)
        return;
    client()->setUser(user);
    for (int i = 0; i < Cfg_Settings::LAST_SETTING; ++i) {
        const Id id = static_cast<Id>(i);
        const Cfg_Settings::SettingType type = Cfg_Settings::settingType(id);
        if (type == Cfg_Settings::MEMORY_ONLY || type == Cfg_Settings::GLOBAL)
            continue;
        const QVariant v = value(id);
        if (RegistrationProxy *proxy = entry(id))
            proxy->newValue(v);
    }
}

void Settings::monitor(Id id, QObject *receiver, const char *slot, bool immediate)
{
    if (id == Cfg_Settings::INVALID) {
        qDebug().noquote().nospace() << receiver->metaObject()->className() << "::" << slot
                                     << " tried to monitor Cfg_Settings::INVALID!\n";
        return;
    }
    RegistrationProxy *proxy = addRegistrationProxy(id, true, true);
    // The slot's parameter is found by its exact spelling, so "(const QString &)" matches none of
    // the four and the slot is not connected.
    const QByteArray text(slot);
    const char *signal = nullptr;
    if (text.contains("(int)"))
        signal = SIGNAL(intValueChanged(int));
    else if (text.contains("(double)"))
        signal = SIGNAL(doubleValueChanged(double));
    else if (text.contains("(QString)"))
        signal = SIGNAL(stringValueChanged(QString));
    else if (text.contains("(bool)"))
        signal = SIGNAL(boolValueChanged(bool));
    if (!signal)
        qDebug("%s:%d: Couldn't figure out slot type for %s", "Settings", 179, slot);
    else
        connect(proxy, signal, receiver, slot);
    // Comes after the connection so that the new watcher hears the present value. The signals
    // reach the setting's earlier watchers as well.
    if (immediate)
        proxy->newValue(proxy->value());
}

void Settings::monitorLimits(Id id, QObject *receiver, const char *slot)
{
    if (id == Cfg_Settings::INVALID) {
        qDebug().noquote().nospace() << receiver->metaObject()->className() << "::" << slot
                                     << " tried to monitorLimits Cfg_Settings::INVALID!\n";
        return;
    }
    RegistrationProxy *proxy = addRegistrationProxy(id, true, true);
    connect(proxy, SIGNAL(limitsChanged(Cfg_Settings::SettingLimits)), receiver, slot);
    Q_EMIT proxy->limitsChanged(proxy->limits());
}

// The pushed value makes fetching it needless, but a new entry still needs its limits: later reads
// find the entry and fetch nothing.
void Settings::newValue(int id, const QVariant &value)
{
    if (id == Cfg_Settings::INVALID)
        return;
    // Pushes are never compared with the cache: every push fires the signals.
    addRegistrationProxy(static_cast<Id>(id), false, true)->newValue(value);
}

void Settings::newLimits(int id, const Cfg_Settings::SettingLimits &limits)
{
    if (id == Cfg_Settings::INVALID)
        return;
    // The mirror case: the limits are at hand, and the value is fetched so that a new entry does
    // not stay without one.
    addRegistrationProxy(static_cast<Id>(id), true, false)->newLimits(limits);
}
