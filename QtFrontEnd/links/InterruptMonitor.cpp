#include "InterruptMonitor.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "irq_device.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

int InterruptMonitor::s_pipe[2] = {-1, -1};

namespace {
// How each line of the interrupt word is logged, with the value that came
// with it.
struct InterruptLine {
    uint32_t bit;
    CpfLog::Severity severity;
    const char *text;
};
constexpr InterruptLine kInterruptLines[] = {
    {IRQ_WORD_FFAIL, CpfLog::DEBUG, "Received FFAIL IRQ, value: "},
    // The driver is not meant to raise it; the gauge watches the battery.
    {IRQ_WORD_BATLOW, CpfLog::ERROR, "Received BATLOW IRQ which should be disabled, value: "},
    {IRQ_WORD_TMPAL1, CpfLog::DEBUG, "Received TMPAL1 IRQ, value: "},
    {IRQ_WORD_TMPAL2, CpfLog::DEBUG, "Received TMPAL2 IRQ, value: "},
    {IRQ_WORD_OT, CpfLog::DEBUG, "Received OT IRQ, value: "},
    {IRQ_WORD_LID, CpfLog::DEBUG, "Received LID IRQ, value: "},
};

// The lid's value in the interrupt word when it closed.
constexpr int kLidClosed = 1;

// The log keeps the window's name, under which these lines were always read.
constexpr const char *kLogName = "mainwindow";
} // namespace

InterruptMonitor::InterruptMonitor(QObject *parent) : QObject(parent)
{
    connect(&m_pollTimer, &QTimer::timeout, this, &InterruptMonitor::pollAlarmLines);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0) {
        CPF_LOG(FATAL, kLogName) << "Failed to create sig_handler sockets!";
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    // The handler must never block in signal context: should a flood of
    // interrupts fill the socket, a word is lost instead.
    ::fcntl(s_pipe[0], F_SETFL, ::fcntl(s_pipe[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptMonitor::readPendingWord);

    struct sigaction action {
    };
    action.sa_sigaction = &InterruptMonitor::signalHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, nullptr);

    CPF_LOG(DEBUG, kLogName) << "Opening IRQ device";
    m_device = irq_device_open();
    if (m_device < 0)
        return; // no driver: no interrupts, and the polling finds nothing
    CPF_LOG(DEBUG, kLogName) << "Registering application with Power Button Driver";
    if (irq_device_register(m_device) != 0) {
        CPF_LOG(ERROR, kLogName) << "Failed to register with power button driver!";
        irq_device_close(m_device);
        m_device = -1;
    }
}

InterruptMonitor::~InterruptMonitor()
{
    delete m_notifier;
    m_notifier = nullptr;
    // The handler checks the writing end first: close that one first.
    for (int &fd : s_pipe) {
        const int open = fd;
        fd = -1;
        if (open >= 0)
            ::close(open);
    }
    closeDevice();
}

void InterruptMonitor::signalHandler(int signal, siginfo_t *info, void *)
{
    const int fd = s_pipe[0];
    if (signal != SIGUSR1 || !info || fd < 0)
        return;
    const int saved = errno;
    const int32_t word = info->si_value.sival_int;
    [[maybe_unused]] const ssize_t n = ::write(fd, &word, sizeof word);
    errno = saved;
}

void InterruptMonitor::readPendingWord()
{
    if (!m_notifier)
        return;
    // One word is handled completely before the next is read.
    m_notifier->setEnabled(false);
    uint32_t word = 0;
    ssize_t n;
    do
        n = ::read(s_pipe[1], &word, sizeof word);
    while (n < 0 && errno == EINTR);
    if (n == sizeof word)
        handleWord(word);
    m_notifier->setEnabled(true);
}

void InterruptMonitor::handleWord(uint32_t word)
{
    if (word & IRQ_WORD_FPGA) {
        Q_EMIT fpgaInterrupt();
        return;
    }
    const int value = irq_word_value(word);
    for (const InterruptLine &line : kInterruptLines) {
        if (word & line.bit)
            CpfLog(line.severity, kLogName, Q_FUNC_INFO, __LINE__) << line.text << CpfLog::toHex(value);
    }
    if (word & IRQ_WORD_LID)
        Q_EMIT lidChanged(value != kLidClosed);
}

void InterruptMonitor::pollAlarmLines()
{
    if (m_device < 0)
        return;
    uint8_t lines = 0;
    if (irq_device_read_alarm_lines(m_device, &lines) != 0) {
        cpf_trace(0, "TRACE: %s:: Failed to read IRQs file!\n", "monitorGPIO");
        return;
    }
    // The lines are active low.
    if (!(lines & IRQ_ALARM_FAN) && !m_fanFailureReported) {
        CPF_LOG(DEBUG, kLogName) << "Received FFAIL (Fan Fail) IRQ";
        m_fanFailureReported = true;
        Q_EMIT fanFailure();
    }
    if (!(lines & IRQ_ALARM_BATTERY_LOW) && !m_batteryLowReported) {
        CPF_LOG(DEBUG, kLogName) << "Received BATLOW IRQ";
        m_batteryLowReported = true;
        Q_EMIT batteryLow();
    }
    // The temperature notices come again at every poll while the line stays
    // in alarm.
    if (!(lines & IRQ_ALARM_CPU_TEMPERATURE))
        Q_EMIT processorOverTemperature();
    if (!(lines & IRQ_ALARM_FRONT_END_TEMPERATURE))
        Q_EMIT frontEndOverTemperature();
}

void InterruptMonitor::startAlarmLinePolling(int intervalMs)
{
    m_pollTimer.start(intervalMs);
}

void InterruptMonitor::closeDevice()
{
    m_pollTimer.stop();
    if (m_device >= 0) {
        irq_device_close(m_device);
        m_device = -1;
    }
}
