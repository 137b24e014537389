/*
 * Takes the place of the C library's fsync and syncfs, notes each call while a recorder lives,
 * then passes it to the real function unless a folder's flush is to be refused. The recorder
 * object holds no data: its methods and the two replaced calls share one static state under one
 * mutex.
 */
#include "FlushRecorder.h"

#include <QFile>
#include <QMutex>

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct State {
    QMutex mutex;
    bool active = false;
    bool failFolders = false;
    std::function<QByteArray()> inspect;
    QList<FlushRecorder::Flush> flushes;
};

State &state()
{
    static State s;
    return s;
}

QString pathOf(int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
}
} // namespace

extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    // RTLD_NEXT finds the definition after this one, the C library's; calling fsync by name here
    // would recurse without end.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    State &s = state();
    {
        // The lock is held while inspect runs and is not recursive, so inspect must neither flush
        // nor call the recorder's methods.
        QMutexLocker lock(&s.mutex);
        if (s.active) {
            struct stat st {
            };
            FlushRecorder::Flush flush;
            flush.folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
            flush.path = pathOf(fd);
            if (flush.folder && s.inspect)
                flush.seen = s.inspect();
            // Noted before the refusal below, so a folder's failed flush is in the list too.
            s.flushes << flush;
            if (flush.folder && s.failFolders) {
                errno = EIO;
                return -1;
            }
        }
    }
    return real(fd);
}

extern "C" int syncfs(int fd)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "syncfs"));
    State &s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.active) {
            FlushRecorder::Flush flush;
            flush.medium = true;
            flush.path = pathOf(fd);
            if (s.inspect)
                flush.seen = s.inspect();
            s.flushes << flush;
        }
    }
    // Called with the lock released, so a slow flush does not hold up other threads.
    return real(fd);
}

FlushRecorder::FlushRecorder()
{
    QMutexLocker lock(&state().mutex);
    state().active = true;
    state().failFolders = false;
    state().inspect = nullptr;
    state().flushes.clear();
}

FlushRecorder::~FlushRecorder()
{
    QMutexLocker lock(&state().mutex);
    state().active = false;
    state().failFolders = false;
    state().inspect = nullptr;
}

void FlushRecorder::setInspect(std::function<QByteArray()> inspect)
{
    QMutexLocker lock(&state().mutex);
    state().inspect = std::move(inspect);
}

void FlushRecorder::setFailFolders(bool fail)
{
    QMutexLocker lock(&state().mutex);
    state().failFolders = fail;
}

QList<FlushRecorder::Flush> FlushRecorder::flushes() const
{
    QMutexLocker lock(&state().mutex);
    return state().flushes;
}
