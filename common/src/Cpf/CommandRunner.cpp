#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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
} // namespace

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
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        CPF_LOG(ERROR, "CommandRunner") << program << " did not finish within " << timeoutMs << " ms";
        process.kill();
        process.waitForFinished(1000);
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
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
    process.start();
    if (!process.waitForStarted()) {
        CPF_LOG(ERROR, "CommandRunner") << "cannot run " << program << ": " << process.errorString();
        return false;
    }
    return true;
}

bool CommandRunner::startDetached(const QString &program, const QStringList &arguments)
{
    const QString path = resolve(program);
    if (path.isEmpty()) {
        CPF_LOG(ERROR, "CommandRunner") << "cannot run " << program << ": not found";
        return false;
    }
    if (!QProcess::startDetached(path, arguments)) {
        CPF_LOG(ERROR, "CommandRunner") << "cannot run " << program;
        return false;
    }
    return true;
}
