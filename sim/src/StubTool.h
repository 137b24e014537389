#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

// Small shell scripts that stand in for the device's outside tools under a
// device root. Each records its argument list and answers with fixed output
// and exit status, so a test can check exactly how a tool was called.
class StubTool
{
public:
    // Writes an executable stub at devicePath under root (for example
    // "/sbin/shutdown"). Its standard output is stdoutText; it exits with
    // exitCode.
    static bool install(
        const QString &root, const QString &devicePath, const QByteArray &stdoutText = {}, int exitCode = 0);

    // Every call of the stub so far, each as its argument list.
    static QList<QStringList> calls(const QString &root, const QString &devicePath);
};

} // namespace sim
