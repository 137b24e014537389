/*
 * Finds program files and runs them: to completion with the output collected, under the caller's
 * QProcess, or detached. Each way first has resolve turn the name into a full path, then goes
 * through startTrying, which repeats the start while the program file is busy. The only state
 * shared between calls is the replaceable pause, kept under a mutex.
 */
#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <mutex>

namespace {
// Where the device keeps its tools; a bare name is looked up here under a
// device root, in this order.
const char *const kToolFolders[] = {
    "/usr/local/veltrin/bin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"};

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

std::mutex g_pauseMutex;
std::function<void(int)> g_busyPause;

// Whether the start failed because the program file is open for writing
// somewhere: QProcess reports the exec's error as its text.
bool programBusy(const QProcess &process)
{
    // QProcess has no error code for ETXTBSY, so the end of its error text is compared with the
    // system's message for it.
    return process.error() == QProcess::FailedToStart && process.errorString().endsWith(qt_error_string(ETXTBSY));
}

void pauseAfterBusy(int failedTry)
{
    std::function<void(int)> pause;
    {
        // The function is copied under the lock and called after it is released, so a long pause
        // does not block setBusyPause, and the pause may call it itself.
        const std::lock_guard lock(g_pauseMutex);
        pause = g_busyPause;
    }
    // The shift doubles the wait: failed try 1 gives 5 << 0 = 5 ms, try 2 gives 10 ms and try 7
    // gives 320 ms, 635 ms in all before the eighth and last try.
    if (pause)
        pause(failedTry);
    else
        QThread::msleep(CommandRunner::BusyPauseMs << (failedTry - 1));
}

// Starts process with startOnce, again while its program is busy; logs why
// it could not start.
bool startTrying(const QString &program, QProcess &process, const std::function<bool()> &startOnce)
{
    for (int attempt = 1;; ++attempt) {
        if (startOnce())
            return true;
        if (!programBusy(process) || attempt >= CommandRunner::BusyTries) {
            CPF_LOG(ERROR, "CommandRunner") << "cannot run " << program << ": " << process.errorString();
            return false;
        }
        CPF_LOG(WARN, "CommandRunner") << program << " is busy (" << process.errorString() << "), trying again ("
                                       << attempt + 1 << " of " << CommandRunner::BusyTries << ")";
        pauseAfterBusy(attempt);
    }
}
} // namespace

void CommandRunner::setBusyPause(std::function<void(int failedTry)> pause)
{
    const std::lock_guard lock(g_pauseMutex);
    g_busyPause = std::move(pause);
}

QString CommandRunner::resolve(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (program.startsWith(QLatin1Char('/'))) {
        const QString path = DeviceRoot::path(program);
        return isExecutableFile(path) ? path : QString();
    }
    if (program.contains(QLatin1Char('/')))
        return {}; // relative paths with folders depend on the working folder: refused
    // Without a device root a bare name is searched for in the PATH of this process.
    if (!DeviceRoot::isSet())
        return QStandardPaths::findExecutable(program);
    for (const char *folder : kToolFolders) {
        const QString path = DeviceRoot::path(QString::fromLatin1(folder) + QLatin1Char('/') + program);
        if (isExecutableFile(path))
            return path;
    }
    return {};
}

CommandResult CommandRunner::run(
    const QString &program, const QStringList &arguments, int timeoutMs, const QByteArray &standardInput)
{
    CommandResult result;
    QProcess process;
    if (!start(process, program, arguments))
        return result;
    result.started = true;
    if (!standardInput.isEmpty())
        process.write(standardInput);
    // Marks the end of the input, also when there was none; a program that reads until end of file
    // would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        CPF_LOG(ERROR, "CommandRunner") << program << " did not finish within " << timeoutMs << " ms";
        // After the kill, a short wait lets the process end and be reaped; what it printed up to
        // then is still collected below.
        process.kill();
        process.waitForFinished(1000);
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    // A timeout or a crash leaves -1, so it cannot be mistaken for an exit code of 0.
    if (!result.timedOut)
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

bool CommandRunner::start(QProcess &process, const QString &program, const QStringList &arguments)
{
    const QString path = resolve(program);
    if (path.isEmpty()) {
        CPF_LOG(ERROR, "CommandRunner") << "cannot run " << program << ": not found";
        return false;
    }
    process.setProgram(path);
    process.setArguments(arguments);
    // QProcess::start returns before the outcome is known; waitForStarted brings out a failed
    // exec, which startTrying needs to decide on another try.
    return startTrying(program, process, [&process] {
        process.start();
        return process.waitForStarted();
    });
}

bool CommandRunner::startDetached(const QString &program, const QStringList &arguments)
{
    const QString path = resolve(program);
    if (path.isEmpty()) {
        CPF_LOG(ERROR, "CommandRunner") << "cannot run " << program << ": not found";
        return false;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    return startTrying(program, process, [&process] { return process.startDetached(); });
}
