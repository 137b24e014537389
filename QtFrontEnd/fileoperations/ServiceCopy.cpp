#include "ServiceCopy.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ServiceCopy {

namespace {

QString errorText(const char *what, const QByteArray &path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool copyBytes(int from, int to, const QByteArray &source, QString *reason)
{
    // The kernel copies without passing the bytes through this process where
    // it can; a file system that refuses gets a plain read and write loop.
    bool kernelCopy = true;
    // Large requests let the kernel move a whole program at once.
    static constexpr size_t KernelChunk = size_t(1) << 30;
    static constexpr size_t Chunk = size_t(1) << 20;
    for (;;) {
        if (kernelCopy) {
            const ssize_t done = ::copy_file_range(from, nullptr, to, nullptr, KernelChunk, 0);
            if (done > 0)
                continue;
            if (done == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                *reason = errorText("cannot read", source);
                return false;
            }
            kernelCopy = false;
        }
        static thread_local QByteArray buffer(int(Chunk), Qt::Uninitialized);
        const ssize_t got = ::read(from, buffer.data(), Chunk);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *reason = errorText("cannot read", source);
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer.constData() + written, size_t(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                *reason = errorText("cannot write a copy of", source);
                return false;
            }
            written += put;
        }
    }
}

// Copies the regular file source to target through a new file beside target
// that is renamed over it; with durable the new file reaches the disk first.
bool copyFile(const QByteArray &source, const QByteArray &target, mode_t mode, bool durable, QString *reason)
{
    Fd in{::open(source.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) {
        *reason = errorText("cannot open", source);
        return false;
    }
    QByteArray temporary = target + ".new-XXXXXX";
    Fd out{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (out.fd < 0) {
        *reason = errorText("cannot create a file beside", target);
        return false;
    }
    // Executable bits as the source has them; nothing writable by others.
    const bool ok = copyBytes(in.fd, out.fd, source, reason)
        && (::fchmod(out.fd, mode & 0755) == 0 || (*reason = errorText("cannot set the mode of", target), false))
        && (!durable || ::fsync(out.fd) == 0 || (*reason = errorText("cannot flush", target), false));
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (!ok || closed != 0 || ::rename(temporary.constData(), target.constData()) != 0) {
        if (ok)
            *reason = errorText("cannot replace", target);
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool copyLink(const QByteArray &source, const QByteArray &target, QString *reason)
{
    QByteArray destination(PATH_MAX, '\0');
    const ssize_t length = ::readlink(source.constData(), destination.data(), size_t(destination.size()));
    if (length < 0 || length >= destination.size()) {
        *reason = errorText("cannot read the link", source);
        return false;
    }
    destination.truncate(length);
    // Made beside and renamed over, as a file is.
    const QByteArray temporary = target + ".new-link";
    ::unlink(temporary.constData());
    if (::symlink(destination.constData(), temporary.constData()) != 0
        || ::rename(temporary.constData(), target.constData()) != 0) {
        *reason = errorText("cannot make the link", target);
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool copyEntry(const QByteArray &source, const QByteArray &target, QString *reason);

bool copyChildren(const QByteArray &source, const QByteArray &target, bool skipHidden, int *copied, QString *reason)
{
    DIR *dir = ::opendir(source.constData());
    if (!dir) {
        *reason = errorText("cannot read the folder", source);
        return false;
    }
    bool ok = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (skipHidden && name[0] == '.')
            continue;
        if (!copyEntry(source + '/' + name, target + '/' + name, reason)) {
            ok = false;
            break;
        }
        ++*copied;
    }
    ::closedir(dir);
    return ok;
}

bool copyEntry(const QByteArray &source, const QByteArray &target, QString *reason)
{
    struct stat from{};
    if (::lstat(source.constData(), &from) != 0) {
        *reason = errorText("cannot read", source);
        return false;
    }
    struct stat to{};
    const bool exists = ::lstat(target.constData(), &to) == 0;
    if (S_ISDIR(from.st_mode)) {
        if (exists && !S_ISDIR(to.st_mode)) {
            *reason = errorText("a file stands where a folder goes:", target);
            return false;
        }
        if (!exists && ::mkdir(target.constData(), (from.st_mode & 0755) | 0700) != 0) {
            *reason = errorText("cannot make the folder", target);
            return false;
        }
        int copied = 0;
        // Below the top folder every entry goes, hidden ones too.
        return copyChildren(source, target, false, &copied, reason);
    }
    if (exists && S_ISDIR(to.st_mode)) {
        errno = EISDIR;
        *reason = errorText("a folder stands where a file goes:", target);
        return false;
    }
    if (S_ISLNK(from.st_mode))
        return copyLink(source, target, reason);
    if (!S_ISREG(from.st_mode)) {
        errno = EINVAL;
        *reason = errorText("neither file, folder nor link:", source);
        return false;
    }
    return copyFile(source, target, from.st_mode, false, reason);
}

} // namespace

bool copyFolder(const QString &source, const QString &target, QString *reason)
{
    QString ignored;
    QString &why = reason ? *reason : ignored;
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat folder{};
    if (::stat(from.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        why = errorText("no folder", from);
        return false;
    }
    struct stat existing{};
    if (::stat(to.constData(), &existing) != 0) {
        if (!QDir().mkpath(target)) {
            why = errorText("cannot make the folder", to);
            return false;
        }
    } else if (!S_ISDIR(existing.st_mode)) {
        errno = ENOTDIR;
        why = errorText("no folder at", to);
        return false;
    }
    int copied = 0;
    if (!copyChildren(from, to, true, &copied, &why))
        return false;
    if (copied == 0) {
        errno = ENOENT;
        why = errorText("nothing to copy in", from);
        return false;
    }
    return true;
}

bool replaceFile(const QString &source, const QString &target, QString *reason)
{
    QString ignored;
    QString &why = reason ? *reason : ignored;
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat file{};
    if (::stat(from.constData(), &file) != 0 || !S_ISREG(file.st_mode)) {
        why = errorText("no file", from);
        return false;
    }
    if (!copyFile(from, to, file.st_mode, true, &why))
        return false;
    // The rename itself reaches the disk with its folder.
    const int slash = to.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? to.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    Fd dir{::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
    return true;
}

} // namespace ServiceCopy
