#include "FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplace {

namespace {

std::atomic<FaultHook> g_hook{nullptr};

// True when the step is to fail; errno then tells why, like a real failure.
bool injected(Step step)
{
    const FaultHook hook = g_hook.load();
    if (hook && hook(step)) {
        errno = EIO;
        return true;
    }
    return false;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool syncPath(const QString &path, int flags, Step step)
{
    if (injected(step))
        return false;
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

void setFaultHook(FaultHook hook)
{
    g_hook.store(hook);
}

QString temporaryPath(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1String("/.") + info.fileName() + QLatin1String(".tmp");
}

int createTemporary(const QString &path, int sourceFd)
{
    const QByteArray temporary = native(temporaryPath(path));
    // A copy left by a crash is never the newest version of anything: the
    // original is only replaced by a complete, flushed copy.
    ::unlink(temporary.constData());
    if (injected(Step::Create))
        return -1;
    struct stat source {
    };
    mode_t mode = 0644;
    if (sourceFd >= 0 && ::fstat(sourceFd, &source) == 0)
        mode = source.st_mode & 07777;
    // O_EXCL: a name planted between the unlink and here (a link to another
    // file, say) is never written through.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    ::fchmod(fd, mode); // the umask must not narrow what the original allowed
    return fd;
}

bool writeAll(int fd, const char *data, qint64 length)
{
    if (injected(Step::Write))
        return false;
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(length, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

bool copyRange(int from, qint64 offset, qint64 length, int to)
{
    if (injected(Step::Write))
        return false;
    // In the kernel first (no copy through user space; a reflink where the
    // file system offers one), by hand where the kernel cannot. Each block's
    // write-back to disk is started at once, so that the flush before the
    // rename overlaps the copy instead of following it.
    static constexpr qint64 Block = 8 << 20;
    off64_t in = offset;
    off64_t out = ::lseek(to, 0, SEEK_CUR);
    qint64 left = length;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(from, &in, to, nullptr, size_t(qMin(left, Block)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) && left == length)
            break;
        if (n <= 0)
            return false; // a source shorter than expected, or a write error (ENOSPC, EFBIG)
        if (out >= 0)
            ::sync_file_range(to, out, n, SYNC_FILE_RANGE_WRITE);
        out += n;
        left -= n;
    }
    if (left == 0)
        return true;
    QByteArray buffer(int(qMin(Block, left)), Qt::Uninitialized);
    while (left > 0) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(qMin<qint64>(left, buffer.size())), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !writeAll(to, buffer.constData(), n))
            return false;
        if (out >= 0)
            ::sync_file_range(to, out, n, SYNC_FILE_RANGE_WRITE);
        in += n;
        out += n;
        left -= n;
    }
    return true;
}

bool commit(const QString &temporary, const QString &path)
{
    // The data must be on disk before the name points at it, or a cut power
    // after the rename could leave an empty file where the old one was.
    if (!syncPath(temporary, O_RDONLY, Step::SyncFile) || injected(Step::Rename)
        || ::rename(native(temporary).constData(), native(path).constData()) != 0) {
        discard(temporary);
        return false;
    }
    // The rename is done, but the new name only lasts through a cut power
    // once the folder is on the disk: a folder that cannot be flushed fails
    // the replacement as a failed write would.
    return syncPath(QFileInfo(path).path(), O_RDONLY | O_DIRECTORY, Step::SyncFolder);
}

void discard(const QString &temporary)
{
    ::unlink(native(temporary).constData());
}

} // namespace FileReplace
