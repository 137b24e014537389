/*
 * Finds new threads by comparing the kernel's list of thread ids with the one noted at
 * construction, and reads from /proc what each is doing. The wait repeats both steps on each look,
 * so a thread that starts only after the wait began is found too.
 */
#include "StartedThreads.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/syscall.h>

namespace {
QList<int> threadIds()
{
    QList<int> ids;
    const QStringList names = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const int id = name.toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

QByteArray taskFile(int tid, const char *name)
{
    QFile file(QStringLiteral("/proc/self/task/%1/%2").arg(tid).arg(QLatin1String(name)));
    // A thread that ended since it was listed gives an empty array, which the caller takes as not
    // waiting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The system calls that wait for descriptors.
bool waitsForDescriptors(long call)
{
    // Not every architecture has the older calls, so their numbers are used only where they are
    // defined.
    switch (call) {
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
    case SYS_pselect6:
    case SYS_ppoll:
    case SYS_epoll_pwait: return true;
    default: return false;
    }
}
} // namespace

StartedThreads::StartedThreads() : m_before(threadIds())
{
}

QList<int> StartedThreads::started() const
{
    QList<int> fresh;
    for (const int id : threadIds()) {
        if (!m_before.contains(id))
            fresh << id;
    }
    return fresh;
}

bool StartedThreads::waitsOnDescriptors(int tid)
{
    // "S" (asleep) in the state, and the call it sleeps in: the first field
    // of "syscall" (a running thread shows "running" there).
    const QByteArray stat = taskFile(tid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || stat.mid(close + 2, 1) != "S")
        return false;
    bool ok = false;
    // A blocked thread shows the call's number first, as in "7 0x7ffd ...", which gives 7. The
    // word "running" is no number, so ok becomes false.
    const long call = taskFile(tid, "syscall").split(' ').value(0).trimmed().toLong(&ok);
    return ok && waitsForDescriptors(call);
}

bool StartedThreads::waitUntilOneWaitsOnDescriptors(int timeoutMs) const
{
    // qWaitFor() handles this thread's events between looks, so the test's own event loop work
    // goes on.
    return QTest::qWaitFor(
        [this] {
            for (const int id : started()) {
                if (waitsOnDescriptors(id))
                    return true;
            }
            return false;
        },
        timeoutMs);
}
