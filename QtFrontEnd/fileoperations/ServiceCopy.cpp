#include "ServiceCopy.h"

#include "WholeFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Calls visit with the name of every entry of folder but "." and "..";
// stops at the first visit that returns false.
template <class Visit>
bool forEachEntry(const QByteArray &folder, QString *reason, Visit visit)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        *reason = errorText("cannot read the folder", folder);
        return false;
    }
    bool ok = true;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!visit(QByteArray(name))) {
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

bool copyChildren(const QByteArray &source, const QByteArray &target, bool skipHidden, QString *reason)
{
    return forEachEntry(source, reason, [&](const QByteArray &name) {
        // The shell's "*" never matched names starting with "." at the top.
        if (skipHidden && name.startsWith('.'))
            return true;
        return copyEntry(source + '/' + name, target + '/' + name, reason);
    });
}

bool copyEntry(const QByteArray &source, const QByteArray &target, QString *reason)
{
    struct stat from {
    };
    if (::lstat(source.constData(), &from) != 0) {
        *reason = errorText("cannot read", source);
        return false;
    }
    struct stat to {
    };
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
        // Below the top folder every entry goes, hidden ones too.
        return copyChildren(source, target, false, reason);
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
    return copyFile(source, target, from.st_mode, true, reason);
}

// Fills the new folder target with the entries of the installed folder
// source as they are: hard links where the file system allows them (no data
// is copied, and a file replaced later in target is a new file, the old one
// untouched), copies where it does not.
bool linkTree(const QByteArray &source, const QByteArray &target, QString *reason)
{
    return forEachEntry(source, reason, [&](const QByteArray &name) {
        const QByteArray from = source + '/' + name;
        const QByteArray to = target + '/' + name;
        struct stat st {
        };
        if (::lstat(from.constData(), &st) != 0) {
            *reason = errorText("cannot read", from);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (::mkdir(to.constData(), 0700) != 0 || ::chmod(to.constData(), st.st_mode & 07777) != 0) {
                *reason = errorText("cannot make the folder", to);
                return false;
            }
            return linkTree(from, to, reason);
        }
        // A link to a link's name, not to what it points at.
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0)
            return true;
        if (S_ISLNK(st.st_mode))
            return copyLink(from, to, reason);
        if (S_ISREG(st.st_mode))
            return copyFile(from, to, st.st_mode, true, reason);
        *reason = errorText("cannot keep", from);
        return false;
    });
}

// Syncs folder and every folder below it: their entries reach the disk.
bool syncTree(const QByteArray &folder, QString *reason)
{
    Fd dir{::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0 || ::fsync(dir.fd) != 0) {
        *reason = errorText("cannot flush the folder", folder);
        return false;
    }
    return forEachEntry(folder, reason, [&](const QByteArray &name) {
        struct stat st {
        };
        const QByteArray path = folder + '/' + name;
        return ::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || syncTree(path, reason);
    });
}

bool exists(const QByteArray &path)
{
    struct stat st {
    };
    return ::lstat(path.constData(), &st) == 0;
}

void removeTree(const QByteArray &path)
{
    if (exists(path))
        QDir(QFile::decodeName(path)).removeRecursively();
}

bool hasVisibleEntry(const QByteArray &folder, QString *reason)
{
    bool found = false;
    const bool read = forEachEntry(folder, reason, [&](const QByteArray &name) {
        found = !name.startsWith('.');
        return !found;
    });
    if (!found && read) {
        errno = ENOENT;
        *reason = errorText("nothing to copy in", folder);
    }
    return found;
}

} // namespace

bool copyFolder(const QString &source, const QString &target, QString *reason)
{
    QString ignored;
    QString &why = reason ? *reason : ignored;
    why.clear();
    const QByteArray from = QFile::encodeName(source);
    struct stat folder {
    };
    if (::stat(from.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        why = errorText("no folder", from);
        return false;
    }
    if (!hasVisibleEntry(from, &why))
        return false;

    // An installation folder that is a link (a development setup) stays one:
    // its folder is the one replaced.
    QByteArray to = QFile::encodeName(target);
    if (char *real = ::realpath(to.constData(), nullptr)) {
        to = real;
        std::free(real);
    }
    const QFileInfo place(QDir::cleanPath(QFile::decodeName(to)));
    to = QFile::encodeName(place.filePath());
    if (!QDir().mkpath(place.path())) {
        why = errorText("cannot make the folder", QFile::encodeName(place.path()));
        return false;
    }
    const QByteArray parent = QFile::encodeName(place.path());
    const QByteArray name = QFile::encodeName(place.fileName());
    const QByteArray staging = parent + "/." + name + ".new";
    const QByteArray retired = parent + "/." + name + ".old";

    // What an update cut short left: a swap done halfway (the set under the
    // retired name, none under its own) is undone first.
    if (exists(retired) && !exists(to))
        ::rename(retired.constData(), to.constData());
    removeTree(retired);
    removeTree(staging);

    struct stat installed {
    };
    const bool hadSet = ::stat(to.constData(), &installed) == 0;
    if (hadSet && !S_ISDIR(installed.st_mode)) {
        errno = ENOTDIR;
        why = errorText("no folder at", to);
        return false;
    }

    // The new set is put together beside the old one, which nothing touches:
    // the old set's files, then the stick's over them. Only a whole, flushed
    // set takes the old one's place, in one rename. The folder keeps the mode
    // it had; a new one gets what a new folder gets.
    bool ok = false;
    if (hadSet)
        ok = ::mkdir(staging.constData(), 0700) == 0 && ::chmod(staging.constData(), installed.st_mode & 07777) == 0;
    else
        ok = ::mkdir(staging.constData(), 0777) == 0;
    if (!ok)
        why = errorText("cannot make the folder", staging);
    ok = ok && (!hadSet || linkTree(to, staging, &why)) && copyChildren(from, staging, true, &why)
        && syncTree(staging, &why);
    if (!ok) {
        removeTree(staging);
        return false;
    }

    QByteArray old;
    if (!hadSet) {
        if (::rename(staging.constData(), to.constData()) != 0) {
            why = errorText("cannot put in place", to);
            removeTree(staging);
            return false;
        }
    } else if (::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        old = staging;
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // A file system that cannot exchange two names: the old set steps
        // aside first, and comes back when the new one cannot take its place.
        if (::rename(to.constData(), retired.constData()) != 0) {
            why = errorText("cannot move aside", to);
            removeTree(staging);
            return false;
        }
        if (::rename(staging.constData(), to.constData()) != 0) {
            why = errorText("cannot put in place", to);
            ::rename(retired.constData(), to.constData());
            removeTree(staging);
            return false;
        }
        old = retired;
    } else {
        why = errorText("cannot put in place", to);
        removeTree(staging);
        return false;
    }
    // The swap lasts through a cut power only once the folder holding both
    // names is on the disk.
    const bool synced = syncFolderOf(QFile::decodeName(to), &why);
    if (!old.isEmpty())
        removeTree(old);
    return synced;
}

bool replaceFile(const QString &source, const QString &target, QString *reason)
{
    QString ignored;
    QString &why = reason ? *reason : ignored;
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat file {
    };
    if (::stat(from.constData(), &file) != 0 || !S_ISREG(file.st_mode)) {
        why = errorText("no file", from);
        return false;
    }
    if (!copyFile(from, to, file.st_mode, true, &why))
        return false;
    // The rename itself reaches the disk with its folder.
    return syncFolderOf(target, &why);
}

} // namespace ServiceCopy
