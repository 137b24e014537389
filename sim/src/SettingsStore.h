#pragma once

#include "Cfg_Settings.h"
#include "Ctl_Msg.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>

#include <functional>
#include <mutex>

class Ilc_MetaData;

namespace sim {

// The control manager's master copy of the settings: every value and limit,
// seeded from the catalogue with what a unit scanning with a probe attached
// reports, the values each screen location records with its image, and the
// values the unit was delivered with. Writes push the new value to the front
// end when asked to, through the pusher it is given.
class SettingsStore
{
public:
    using Pusher = std::function<void(const Ctl_Msg &push)>;

    explicit SettingsStore(Pusher pusher);

    // The setting of that catalogue name; -1 for none.
    static int idOf(const char *name);

    QByteArray value(int id) const;
    void setValue(int id, const QByteArray &text, bool push = false);
    Cfg_Settings::SettingLimits limits(int id) const;
    void setLimits(int id, const Cfg_Settings::SettingLimits &limits, bool push = false);
    void pushValue(int id);
    void pushLimits(int id);

    // Each screen location's own recorded values; any other setting, and any
    // other location, answers from the master copy.
    QByteArray metadata(int location, int id) const;
    void setMetadata(int location, int id, const QByteArray &text);

    // Whether a write from the front end is answered with pushes (on).
    bool pushAfterSet() const;
    void setPushAfterSet(bool push);

    // TOTAL_RUNTIME counts the seconds since it was last set while on.
    void setRuntimeCounting(bool counting);

    // Messages of kind carrying one setting's value, limits or a location's
    // recorded value.
    Ctl_Msg valueMessage(int kind, int id) const;
    Ctl_Msg limitsMessage(int kind, int id) const;
    Ctl_Msg metadataMessage(int kind, int id, int location) const;

    // The record of what is on screen, as a save writes it: every metadata
    // setting's value and the time of the save (CURRENT_TIME).
    void fillRecord(Ilc_MetaData &record) const;

    // Puts the stored settings back to the values the unit was delivered
    // with: the user's own, and with all the unit's as well. Returns the ids
    // that changed, in order; pushes nothing.
    QList<int> restoreDelivered(bool all);

    // The image geometry of a sector probe or, with false, of the linear
    // probe the unit starts with; pushed unless push is false.
    void useSectorProbe(bool sector, bool push);

private:
    void seedScanningUnit();
    void seedProbeDisplay();

    Pusher m_pusher;
    mutable std::mutex m_mutex;
    QHash<int, QByteArray> m_values;
    QHash<int, Cfg_Settings::SettingLimits> m_limits;
    QHash<int, QHash<int, QByteArray>> m_metadata; // location -> id -> value
    QHash<int, QByteArray> m_delivered; // the values a reset restores
    bool m_pushAfterSet = true;
    QElapsedTimer m_runtimeClock;
    bool m_runtimeCounting = true;
};

} // namespace sim
