#pragma once

#include <QObject>
#include <QTimer>

#include <csignal>
#include <cstdint>

class QSocketNotifier;

// The power-button driver's interrupts and alarm lines, decoded:
// - the constructor makes a self-pipe (a socket pair), installs the SIGUSR1
//   handler signalHandler(), which only writes the signal's 32-bit interrupt
//   word into the pipe, and registers this process with the driver
//   (irq_device_open / irq_device_register);
// - in the event loop each word is read whole and decoded: the FPGA bit alone
//   gives fpgaInterrupt() (the FPGA's register tells which); otherwise every
//   line of the word is logged with the word's value, and the lid bit gives
//   lidChanged() (value 1: closed);
// - pollAlarmLines() reads the four active-low alarm lines: the fan failure
//   and battery low are reported once per monitor, the temperatures at every
//   poll while in alarm. startAlarmLinePolling() polls on a timer.
// Only one monitor may live at a time: the signal handler writes to the pipe
// of the last one made. The main window owns it; everything runs on the GUI
// thread.
class InterruptMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAlarmLinePollMs = 4096;

    explicit InterruptMonitor(QObject *parent = nullptr);
    ~InterruptMonitor() override;

    // Whether the driver took the registration (and the alarm lines can be
    // read).
    bool registered() const { return m_device >= 0; }

    // The SIGUSR1 handler: async-signal-safe, writes the word and nothing
    // else. A word that does not fit into a full pipe is lost.
    static void signalHandler(int signal, siginfo_t *info, void *context);

    // Reads the one interrupt word waiting in the pipe and handles it; blocks
    // until one is there.
    void readPendingWord();
    void handleWord(uint32_t word);

    // Reads the alarm lines once (nothing without the driver).
    void pollAlarmLines();
    void startAlarmLinePolling(int intervalMs = kAlarmLinePollMs);
    bool isPolling() const { return m_pollTimer.isActive(); }

    // Stops polling and closes the driver; the pipe stays.
    void closeDevice();

Q_SIGNALS:
    void fpgaInterrupt();
    // The lid bit of an interrupt word.
    void lidChanged(bool open);
    // Alarm lines; the first two once per monitor.
    void fanFailure();
    void batteryLow();
    void processorOverTemperature();
    void frontEndOverTemperature();

private:
    // The pipe: the signal handler writes to the first socket, the event loop
    // reads the second.
    static int s_pipe[2];

    int m_device = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_pollTimer;
    bool m_fanFailureReported = false;
    bool m_batteryLowReported = false;
};
