#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Another process of this machine held still and looked at, for the tests
// that kill a writer at a point it has reached rather than after a guessed
// time: a stopped process goes no further, so what the test sees of it (its
// open files, its output so far) is where the kill lands.
namespace ProcessControl {

// Stops pid (SIGSTOP) and waits until the kernel shows it stopped; false
// when it did not stop within timeoutMs (it ended, or is not ours).
bool stop(qint64 pid, int timeoutMs = 10000);
// Lets a stopped pid go on (SIGCONT).
void resume(qint64 pid);
// The paths of the files pid holds open, as the kernel names them.
QStringList openFiles(qint64 pid);
// The processes of this machine whose command line holds text in one of its
// arguments.
QList<qint64> running(const QString &text);
// The child processes of pid, from the fork on: one that has not run its
// program yet, and one that ended and was not waited for, count too.
QList<qint64> children(qint64 pid);

} // namespace ProcessControl
