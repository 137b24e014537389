#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

struct CommandResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool ok() const { return started && !timedOut && exitCode == 0; }
};

// The one way to run an outside program. Arguments always travel as a list
// (never through a shell), and fixed commands resolve under the device root:
// with VELTRIN_ROOT set, "/sbin/shutdown" runs "$VELTRIN_ROOT/sbin/shutdown" and
// a bare "fw_printenv" is looked up only in the root's bin folders, so a
// development machine never runs its own shutdown, date or mount.
class CommandRunner
{
public:
    // The file that would run for program, or an empty text when there is none.
    static QString resolve(const QString &program);

    // Runs to completion (or until timeoutMs, after which the program is killed).
    static CommandResult run(const QString &program, const QStringList &arguments, int timeoutMs = 30000,
        const QByteArray &standardInput = {});

    // Starts a long-running program owned by the caller's QProcess.
    static bool start(QProcess &process, const QString &program, const QStringList &arguments);

    // Starts program on its own, not waited for; false when it could not
    // be started.
    static bool startDetached(const QString &program, const QStringList &arguments);

    // A program file that some process holds open for writing cannot be run
    // (ETXTBSY): a tool being replaced, or one just written while another
    // thread forked, whose child holds the file until it runs a program of
    // its own. Every start tries such a program again, up to BusyTries times
    // in all, after a pause that doubles from BusyPauseMs, and logs each
    // try; any other failure to start is final.
    static constexpr int BusyTries = 8;
    static constexpr int BusyPauseMs = 5;
    // Replaces the pause between tries (the try that failed, from 1) for a
    // test that must act between them; an empty function restores it.
    static void setBusyPause(std::function<void(int failedTry)> pause);
};
