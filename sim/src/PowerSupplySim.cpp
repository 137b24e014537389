/*
 * Keeps a small model of the battery and charger in members and writes it out as sysfs-like text
 * files under the device root. A setter for a modelled value stores it first and then rewrites the
 * files it touches; all of them but the battery presence also rebuild the combined uevent text
 * from the members. install() runs the same setters with the current members and adds the fixed
 * gauge readings. Each write goes through writeRaw(), and its result comes back to the caller.
 */
#include "PowerSupplySim.h"

#include "RootFile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sim {

const char *const PowerSupplySim::kPresentFile = "/sys/class/power_supply/ltc4100_ac/present";
const char *const PowerSupplySim::kOnlineFile = "/sys/class/power_supply/ltc4100_ac/online";
const char *const PowerSupplySim::kChargerStatusFile = "/sys/ltc4100/status";
const char *const PowerSupplySim::kGaugeFolder = "/sys/class/power_supply/bq2060a_battery/";

namespace {
// A 4400 mWh pack of about 11 V.
constexpr int kEnergyFull = 4400000;
// In microvolts, the unit of sysfs voltages: 11.1 V.
constexpr int kVoltage = 11100000;

QByteArray line(int value)
{
    return QByteArray::number(value) + '\n';
}
} // namespace

PowerSupplySim::PowerSupplySim(const QString &root) : m_root(root)
{
}

// The two paths are simply joined, so devicePath must start with "/".
bool PowerSupplySim::writeRaw(const QString &devicePath, const QByteArray &content) const
{
    return writeRootFile(m_root + devicePath, content);
}

bool PowerSupplySim::remove(const QString &devicePath) const
{
    return QFile::remove(m_root + devicePath);
}

bool PowerSupplySim::writeGauge(const char *name, const QByteArray &content) const
{
    return writeRaw(QLatin1String(kGaugeFolder) + QLatin1String(name), content);
}

bool PowerSupplySim::install()
{
    // The setters get the members' own values, so a state set before install() is kept rather than
    // reset to the defaults. The chain stops at the first failed write and leaves the remaining
    // files unwritten.
    bool ok = setBatteryPresent(m_present) && setMains(m_mains) && setCapacity(m_capacity) && setStatus(m_status)
        && setTimeToEmpty(m_timeToEmpty) && setTimeToFull(m_timeToFull) && setChargerStatus("0x0080");
    // The current and the cycle count are repeated as text in writeUevent(); change both places
    // together so that the single files and the uevent agree.
    ok = ok && writeGauge("energy_full", line(kEnergyFull)) && writeGauge("energy_full_design", line(kEnergyFull))
        && writeGauge("voltage_now", line(kVoltage)) && writeGauge("current_avg", line(-8500))
        && writeGauge("cycle_count", line(42)) && writeGauge("manufacturer", "SIMCELL\n")
        && writeGauge("model_name", "bq2060a\n") && writeGauge("serial_number", "0815\n");
    return ok;
}

bool PowerSupplySim::setBatteryPresent(bool present)
{
    m_present = present;
    return writeRaw(QLatin1String(kPresentFile), present ? "1\n" : "0\n");
}

bool PowerSupplySim::setMains(bool online)
{
    m_mains = online;
    return writeRaw(QLatin1String(kOnlineFile), online ? "1\n" : "0\n") && writeUevent();
}

bool PowerSupplySim::setCapacity(int percent)
{
    // Stored before the writes because writeUevent() reads the member. The energy follows from the
    // percentage: 80 gives 4400000 / 100 * 80 = 3520000. The percentage is not limited to 0 to
    // 100, so odd values can be written too.
    m_capacity = percent;
    return writeGauge("capacity", line(percent)) && writeGauge("energy_now", line(kEnergyFull / 100 * percent))
        && writeUevent();
}

bool PowerSupplySim::setStatus(const QByteArray &status)
{
    // The member takes the text without the line end, which is added per file. It keeps the new
    // value even when a write fails.
    m_status = status;
    return writeGauge("status", status + '\n') && writeUevent();
}

bool PowerSupplySim::setTimeToEmpty(int minutes)
{
    m_timeToEmpty = minutes;
    return writeGauge("time_to_empty_avg", line(minutes)) && writeUevent();
}

bool PowerSupplySim::setTimeToFull(int minutes)
{
    m_timeToFull = minutes;
    return writeGauge("time_to_full_avg", line(minutes)) && writeUevent();
}

bool PowerSupplySim::setChargerStatus(const QByteArray &status)
{
    // Not kept in a member: a later install() puts "0x0080" back.
    return writeRaw(QLatin1String(kChargerStatusFile), status + '\n');
}

bool PowerSupplySim::writeUevent() const
{
    // The gas-gauge driver's uevent: one NAME=value per line, in its order.
    const QList<QByteArray> lines = {
        "POWER_SUPPLY_NAME=bq2060a_battery",
        "POWER_SUPPLY_STATUS=" + m_status,
        "POWER_SUPPLY_VOLTAGE_NOW=" + QByteArray::number(kVoltage),
        "POWER_SUPPLY_CURRENT_AVG=-8500",
        "POWER_SUPPLY_PRESENT=" + QByteArray(m_present ? "1" : "0"),
        "POWER_SUPPLY_ONLINE=" + QByteArray(m_mains ? "1" : "0"),
        "POWER_SUPPLY_CYCLE_COUNT=42",
        "POWER_SUPPLY_ENERGY_FULL_DESIGN=" + QByteArray::number(kEnergyFull),
        "POWER_SUPPLY_ENERGY_FULL=" + QByteArray::number(kEnergyFull),
        "POWER_SUPPLY_ENERGY_NOW=" + QByteArray::number(kEnergyFull / 100 * m_capacity),
        "POWER_SUPPLY_CAPACITY=" + QByteArray::number(m_capacity),
        "POWER_SUPPLY_TEMP=298",
        "POWER_SUPPLY_TECHNOLOGY=Li-ion",
        "POWER_SUPPLY_TIME_TO_EMPTY_AVG=" + QByteArray::number(m_timeToEmpty),
        "POWER_SUPPLY_TIME_TO_FULL_AVG=" + QByteArray::number(m_timeToFull),
    };
    // The last line gets its line end as well, and the whole text is written in one go.
    QByteArray text;
    for (const QByteArray &l : lines)
        text += l + '\n';
    return writeGauge("uevent", text);
}

} // namespace sim
