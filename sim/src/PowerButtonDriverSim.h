#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace sim {

// The power-button driver as the front end meets it under a device root:
// "/dev/veltrin_irq_device", served as a UNIX socket behind the device-file
// layer (devfile.h).
// - Registration (the ioctl IRQ_DEVICE_REGISTER) succeeds and is recorded
//   with the process that made it; any other request fails with ENOTTY.
// - Each read answers one byte, the alarm lines (active low), read afresh
//   from alarmLinesFile(): a text file holding the byte as a number ("0xfb",
//   "251") that tests and a person at a desk can change. A file that holds no
//   byte makes the read fail (EIO).
// - raise() does what the driver does on an interrupt: SIGUSR1 with the
//   interrupt word as the signal's value to every registered process that
//   still holds the device open.
//
// Runs its own thread, in-process for tests or inside veltrin-devsim.
class PowerButtonDriverSim
{
public:
    struct Registration {
        qint64 pid = 0;
        qint32 argument = 0;
    };

    // Every alarm line idle.
    static constexpr quint8 kLinesIdle = 0xFF;

    // root: the device root to serve under; never empty.
    explicit PowerButtonDriverSim(const QString &root);
    ~PowerButtonDriverSim();
    PowerButtonDriverSim(const PowerButtonDriverSim &) = delete;
    PowerButtonDriverSim &operator=(const PowerButtonDriverSim &) = delete;

    // Serves the device; writes the alarm-line file with every line idle
    // unless one is there.
    bool start();
    // Stops and removes the device (the alarm-line file stays).
    void stop();

    QString alarmLinesFile() const;
    bool setAlarmLines(quint8 lines) const;

    // Every registration made, in order.
    QList<Registration> registrations() const;
    // The registered processes that still hold the device open: the ones
    // raise() signals.
    QList<qint64> registeredProcesses() const;
    // Alarm-line reads answered so far (failed ones included).
    int reads() const;

    // SIGUSR1 with word to every registered process that still holds the
    // device open; how many were signalled.
    int raise(quint32 word) const;
    // SIGUSR1 with word as its value to the process pid, as the driver sends
    // it; false when it cannot be sent.
    static bool sendInterrupt(qint64 pid, quint32 word);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace sim
