#pragma once

// A writer process killed at a step of its writes, for the tests that a file
// stays whole whenever its writer dies. A stored file's write goes through
// the steps FileFaults names (its temporary created, a leftover temporary
// removed, written, checked, flushed, renamed, its folder flushed), and only
// those steps change what lies on the medium: the fd-level work between two
// of them (a permission set, a close) changes no name. A kill just before
// each step of a write therefore leaves every state a crash or a power cut
// can leave under the file's name. The writer counts the steps it takes from
// the start of the write it is told and holds still (SIGSTOP) before the one
// it is told to die at, saying which; the test then kills it (SIGKILL).
// Nothing depends on how fast the machine is, and a write's every step is met
// with a few runs.
//
// The writer prints "begin" before each write and "end" after it.

#include "FileFaultSteps.h"
#include "ProcessControl.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace killedwriter {

// The lines a writer prints, as the writers spell them.
inline void report(const char *line)
{
    const std::size_t length = std::char_traits<char>::length(line);
    // Unbuffered: a line must leave before the step it announces.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, length);
}


namespace detail {
inline int s_writesBegun = 0;
inline int s_holdInWrite = 0;
inline int s_stepsLeft = 0;
inline int holdBeforeStep(FileFaults::Step step, int, const char *)
{
    if (s_holdInWrite > 0 && s_writesBegun >= s_holdInWrite && --s_stepsLeft == 0) {
        const std::string line = std::string("at ") + stepName(step) + '\n';
        report(line.c_str());
        ::raise(SIGSTOP);
    }
    return 0; // every step runs for real
}
} // namespace detail

// In the writer, around each write.
inline void beginWrite()
{
    ++detail::s_writesBegun;
    // Writes that take no steps any more (a file written in place, say)
    // end the writer rather than leave the test waiting for it.
    if (detail::s_holdInWrite > 0 && detail::s_writesBegun > detail::s_holdInWrite + 100) {
        report("no step where told to hold\n");
        std::_Exit(3);
    }
    report("begin\n");
}
inline void endWrite()
{
    report("end\n");
}

// In the writer, before its first write: from its arguments after the path
// (write, step), it holds still before the step-th step it takes from the
// start of its write-th write on (both counted from 1).
inline void holdAsTold(int argc, char **argv)
{
    if (argc < 4)
        return;
    detail::s_holdInWrite = std::atoi(argv[2]);
    detail::s_stepsLeft = std::atoi(argv[3]);
    FileFaults::setHook(&detail::holdBeforeStep);
}

struct Kill {
    bool ok = false; // the writer started, held still at the step and was killed
    QByteArray step; // the step it was about to take ("Create", "Rename", ...)
    int writesBegun = 0; // writes it began
    int writesDone = 0; // writes it reported ended
    QByteArray output;
    // It died inside a write, not between two.
    bool duringWrite() const { return writesBegun > writesDone; }
};

// Starts program on path, waits until it holds still before the step-th
// step from the start of its write-th write on, and kills it.
inline Kill killBeforeStep(const QString &program, const QString &path, int write, int step)
{
    Kill kill;
    QProcess writer;
    writer.start(program, {path, QString::number(write), QString::number(step)});
    if (!writer.waitForStarted())
        return kill;
    while (!kill.output.contains("at ") || !kill.output.endsWith('\n')) {
        // No time limit: the writer reaches the step, or it ends and the
        // wait fails.
        if (!writer.waitForReadyRead(-1))
            return kill;
        kill.output += writer.readAllStandardOutput();
    }
    const qint64 pid = writer.processId();
    if (!ProcessControl::stop(pid))
        return kill;
    ::kill(pid_t(pid), SIGKILL);
    if (!writer.waitForFinished(-1) || writer.exitStatus() != QProcess::CrashExit)
        return kill;
    kill.output += writer.readAllStandardOutput();
    const qsizetype at = kill.output.lastIndexOf("at ");
    kill.step = kill.output.mid(at + 3, kill.output.indexOf('\n', at) - at - 3);
    kill.writesBegun = int(kill.output.count("begin\n"));
    kill.writesDone = int(kill.output.count("end\n"));
    kill.ok = !kill.step.isEmpty();
    return kill;
}

// A run killed inside its first write, before the data: it leaves its
// temporary behind, as a crash does, for the next run's first write to meet.
// ok only when it did.
inline Kill leaveATemporary(const QString &program, const QString &path)
{
    Kill kill = killBeforeStep(program, path, 1, 2);
    kill.ok = kill.ok && kill.writesDone == 0;
    return kill;
}
} // namespace killedwriter
