/*
 * Runs a simulator as a child process and gathers its merged stdout and stderr in one buffer,
 * which start() searches for the readiness text. start() must come first, as it stores the root
 * that request() hands to a second, short-lived process.
 */
#include "DevSimProcess.h"

#include <QDeadlineTimer>

#include <csignal>

DevSimProcess::~DevSimProcess()
{
    if (m_process.state() != QProcess::NotRunning)
        stop();
}

bool DevSimProcess::start(const QString &root, const QStringList &arguments)
{
    m_root = root;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(m_program, QStringList{QStringLiteral("--root"), root} + arguments);
    if (!m_process.waitForStarted())
        return false;
    // Only a guard against a simulator that never gets ready: on a loaded
    // machine its start alone can take seconds.
    const QDeadlineTimer deadline(60000);
    // Each wait lasts at most 100 ms, so an exit or the deadline is noticed even when nothing is
    // printed.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        m_output += m_process.readAll();
        // Searches everything gathered so far, so text split across two reads is still found.
        if (m_output.contains("Ctrl-C"))
            return true;
    }
    return false;
}

int DevSimProcess::stop()
{
    // A process that has already exited gives -1 too, whatever its own exit code was.
    if (m_process.state() == QProcess::NotRunning)
        return -1;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
        return -1;
    }
    m_output += m_process.readAll();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray DevSimProcess::output()
{
    m_output += m_process.readAll();
    return m_output;
}

void DevSimProcess::signal(int number)
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), number);
}

int DevSimProcess::request(const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_program, QStringList{QStringLiteral("--root"), m_root} + arguments);
    // Only a guard against a request that never ends.
    const bool ended = process.waitForFinished(60000);
    // Filled before the timeout check, so the caller gets partial output even when -1 is returned.
    if (output)
        *output = process.readAll();
    if (!ended) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
