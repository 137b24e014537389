#pragma once

// A writer process killed at a point it reports, for the tests that a file
// stays whole whenever its writer dies. The writer prints "begin" before each
// write and "end" after it; the kill follows the writer's own report, so the
// tests do not depend on how fast the machine is.

#include "ProcessControl.h"

#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>

#include <csignal>
#include <unistd.h>

namespace killedwriter {

// The lines a writer prints around each write, as the writers spell them.
inline void report(const char *line)
{
    const std::size_t length = std::char_traits<char>::length(line);
    // Unbuffered: a line must leave before the write it announces.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, length);
}

struct Kill {
    bool ok = false; // the writer started, reported and was killed
    bool duringWrite = false; // its last report was "begin": it died inside a write
    int writesDone = 0; // writes it reported ended
    QByteArray output;
};

// Starts program on arguments, waits until it has begun write number `begins`
// (1 for its first), and kills it (SIGKILL) while it is held still
// (SIGSTOP). Before that it goes through up to maxSteps stops and starts
// again, each letting it run on for whatever the system gives it until the
// next stop, so that the kill lands at different points inside the write
// without the test timing anything; what it had written out by the last stop
// tells where it died.
inline Kill killDuringWrite(
    const QString &program, const QStringList &arguments, int begins, QRandomGenerator &random, int maxSteps)
{
    Kill kill;
    QProcess writer;
    writer.start(program, arguments);
    if (!writer.waitForStarted())
        return kill;
    int begun = 0;
    while (begun < begins) {
        // No time limit: the writer reports, or it ends and the wait fails.
        if (!writer.waitForReadyRead(-1))
            return kill;
        kill.output += writer.readAllStandardOutput();
        begun = int(kill.output.count("begin\n"));
    }
    const qint64 pid = writer.processId();
    for (int step = random.bounded(maxSteps + 1); step > 0; --step) {
        if (!ProcessControl::stop(pid))
            return kill;
        ProcessControl::resume(pid);
    }
    if (!ProcessControl::stop(pid))
        return kill;
    ::kill(pid_t(pid), SIGKILL);
    if (!writer.waitForFinished(-1) || writer.exitStatus() != QProcess::CrashExit)
        return kill;
    kill.output += writer.readAllStandardOutput();
    kill.writesDone = int(kill.output.count("end\n"));
    kill.duringWrite = kill.output.endsWith("begin\n");
    kill.ok = true;
    return kill;
}
} // namespace killedwriter
