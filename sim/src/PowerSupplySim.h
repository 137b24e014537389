#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

// The charger and the battery gas gauge as the kernel's sysfs files under a
// device root: "/sys/class/power_supply/ltc4100_ac/" (battery presence and
// mains), "/sys/ltc4100/status" and "/sys/class/power_supply/bq2060a_battery/"
// (capacity, status, time estimates and the gauge's other readings). Each
// setter rewrites its file at once, as the driver would answer the next read.
class PowerSupplySim
{
public:
    explicit PowerSupplySim(const QString &root);

    // Writes every file: a battery at 80 % on battery power, discharging,
    // 120 minutes to empty.
    bool install();

    bool setBatteryPresent(bool present);
    bool setMains(bool online);
    // Percent; also the energy and uevent readings that follow from it.
    bool setCapacity(int percent);
    // The gauge's status line without its line end: "Charging",
    // "Discharging", "Not charging", "Full".
    bool setStatus(const QByteArray &status);
    bool setTimeToEmpty(int minutes);
    bool setTimeToFull(int minutes);
    bool setChargerStatus(const QByteArray &status);

    // Any content, for broken or odd drivers; remove() takes a file away.
    bool writeRaw(const QString &devicePath, const QByteArray &content) const;
    bool remove(const QString &devicePath) const;

    static const char *const kPresentFile;
    static const char *const kOnlineFile;
    static const char *const kChargerStatusFile;
    static const char *const kGaugeFolder;

private:
    bool writeGauge(const char *name, const QByteArray &content) const;
    bool writeUevent() const;

    QString m_root;
    bool m_present = true;
    bool m_mains = false;
    int m_capacity = 80;
    QByteArray m_status = "Discharging";
    int m_timeToEmpty = 120;
    int m_timeToFull = 0;
};

} // namespace sim
