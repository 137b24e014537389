/*
 * Watches and steers other processes through signals and the text files of Linux's /proc. Stopping
 * sends the signal and then polls the state letter until it shows the stop; the searches list the
 * numbered folders of /proc and read one file in each. Processes may end between the listing and
 * the reading, so a file that cannot be opened is passed over rather than reported.
 */
#include "ProcessControl.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {
// The state letter follows the last ")", since the name may hold brackets itself: "12 (a) b) S 1"
// gives "S". Gives 0 when the file cannot be read or is too short.
char stateOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : char(0);
}
} // namespace

namespace ProcessControl {

bool stop(qint64 pid, int timeoutMs)
{
    // kill() takes 0 and negative numbers as process groups, so they are refused before the call.
    if (pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    // The signal is taken when the process next runs in the kernel: wait for
    // the state to show it, yielding rather than sleeping.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const char state = stateOf(pid);
        // "t" is a stop under a tracer, in which the process stands still as well.
        if (state == 'T' || state == 't')
            return true;
        // A process that is gone or a zombie can no longer stop, so waiting ends at once. The
        // deadline is looked at after the state, so even a timeout of 0 gets one look.
        if (state == 0 || state == 'Z' || deadline.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
}

void resume(qint64 pid)
{
    if (pid > 0)
        ::kill(pid_t(pid), SIGCONT);
}

QStringList openFiles(qint64 pid)
{
    QStringList files;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    // Sockets and pipes appear here as links to names that are no files; QDir lists such broken
    // links only with QDir::System.
    for (const QString &fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(folder + QLatin1Char('/') + fd).symLinkTarget();
        if (!target.isEmpty())
            files << target;
    }
    return files;
}

QList<qint64> running(const QString &text)
{
    QList<qint64> found;
    const QByteArray needle = text.toLocal8Bit();
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The kernel ends each argument with a zero byte. Text that spans two arguments is not
        // found, and the calling process is listed too if its own arguments match.
        for (const QByteArray &argument : file.readAll().split('\0')) {
            if (!argument.isEmpty() && argument.contains(needle)) {
                found << pid;
                break;
            }
        }
    }
    return found;
}

QList<qint64> children(qint64 pid)
{
    QList<qint64> found;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 child = name.toLongLong(&ok);
        if (!ok)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(child));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray stat = file.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        // From "7 (sh) S 3 ..." this leaves "S 3 ...", so field 0 is the state and field 1 the
        // parent, 3.
        const QList<QByteArray> fields = close >= 0 ? stat.mid(close + 2).split(' ') : QList<QByteArray>();
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            found << child;
    }
    return found;
}

} // namespace ProcessControl
