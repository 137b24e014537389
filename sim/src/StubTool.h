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

    // The same with body (shell lines) run after the recording and before
    // the answer; with recordInput the stub also keeps what it reads on its
    // standard input (see input()).
    static bool installScript(const QString &root, const QString &devicePath, const QByteArray &body,
        const QByteArray &stdoutText = {}, int exitCode = 0, bool recordInput = false);

    // Writes a wrapper at devicePath under root that records its argument
    // list like a stub and then runs the machine's own program (an absolute
    // host path) with the same arguments, answering with its output and
    // status. A wrapper told to fail (failFrom) exits with failureCode
    // instead, without running the program.
    static bool installWrapper(const QString &root, const QString &devicePath, const QString &program);
    // Writes an executable script at path (host path) as a whole: written
    // aside and renamed, so that a copy running right now reads its old
    // script to the end.
    static bool writeScript(const QString &path, const QByteArray &script);
    // From the call numbered fromCall (1 for the first, counting every call
    // recorded so far) on, the wrapper fails with exitCode; fromCall 0 lets
    // it run the program again.
    static bool failFrom(const QString &root, const QString &devicePath, int fromCall, int exitCode = 1);

    // Every call of the stub so far, each as its argument list.
    static QList<QStringList> calls(const QString &root, const QString &devicePath);
    // Every call of every stub under root so far, in order, each as the
    // stub's device path followed by its argument list.
    static QList<QStringList> sequence(const QString &root);
    // All a stub installed with recordInput read on its standard input.
    static QByteArray input(const QString &root, const QString &devicePath);
};

} // namespace sim
