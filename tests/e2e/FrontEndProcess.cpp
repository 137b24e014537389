/*
 * Runs a child process for a test and gathers what it prints. The wait methods poll: each pass
 * moves newly read bytes into m_output, which only grows, then searches it from the caller's mark.
 * So repeated waits see the same text unless a later mark is passed.
 */
#include "FrontEndProcess.h"

#include <QDeadlineTimer>

#include <csignal>

FrontEndProcess::FrontEndProcess()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

FrontEndProcess::~FrontEndProcess()
{
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void FrontEndProcess::start(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted after the inherited environment is copied, so it overrides a value set there.
    environment.insert(QStringLiteral("VELTRIN_REPLY_TIMEOUT_MS"), QString::number(kReplyTimeoutMs));
    m_process.setProcessEnvironment(environment);
    m_process.start(m_program, arguments);
    m_process.waitForStarted();
}

QByteArray FrontEndProcess::output()
{
    m_output += m_process.readAll();
    return m_output;
}

bool FrontEndProcess::waitForOutput(const QByteArray &text, int timeoutMs, qsizetype from)
{
    return waitForOutputCount(text, 1, timeoutMs, from);
}

bool FrontEndProcess::waitForOutputCount(const QByteArray &text, int count, int timeoutMs, qsizetype from)
{
    const auto enough = [&] { return output().mid(from).count(text) >= count; };
    const QDeadlineTimer deadline(timeoutMs);
    while (!enough()) {
        // Counts once more before giving up, since the last output may arrive just as the process
        // ends or time runs out.
        if (deadline.hasExpired() || !running())
            return enough();
        m_process.waitForReadyRead(50);
    }
    return true;
}

int FrontEndProcess::waitForExit(int timeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, hence the running()
    // check first.
    if (running() && !m_process.waitForFinished(timeoutMs))
        return -1;
    output();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void FrontEndProcess::signal(int number)
{
    // Never pid 0: that would signal this whole process group.
    if (const qint64 pid = m_process.processId(); pid > 0)
        ::kill(pid_t(pid), number);
}
