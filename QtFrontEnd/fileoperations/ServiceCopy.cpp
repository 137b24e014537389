#include "ServiceCopy.h"

#include "CpfLog.h"
#include "FileCopy.h"
#include "StagedFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

// The set stepped aside while the new one takes its name.
QString retiredName(const QString &name)
{
    return QLatin1Char('.') + name + QLatin1String(".old");
}

QByteArray parentOf(const QByteArray &path)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).path());
}

QString nameOf(const QByteArray &path)
{
    return QFileInfo(QFile::decodeName(path)).fileName();
}

UniqueFd openFolder(const QByteArray &path)
{
    return StagedFiles::openFolder(QFile::decodeName(path));
}

// Writes a copy of the regular file source under the temporary name of name
// in folder, with the executable bits of mode and nothing writable by
// others; size gets its length. False, with the reason and no temporary
// left, when it cannot.
bool writeTemporary(
    const QByteArray &source, int folder, const QString &name, mode_t mode, qint64 *size, QString *reason)
{
    const QByteArray target = QFile::encodeName(name);
    const UniqueFd in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {
    };
    if (!in.isValid() || ::fstat(in.get(), &info) != 0) {
        *reason = errorText("cannot open", source);
        return false;
    }
    UniqueFd out(folder >= 0 ? StagedFiles::createTemporary(folder, name, 0600) : -1);
    if (!out.isValid()) {
        *reason = errorText("cannot create a file beside", target);
        return false;
    }
    FileCopy::Options options;
    options.chunk = qint64(1) << 30; // no progress: a whole program at once
    const FileCopy::Result copied = FileCopy::copy(in.get(), 0, info.st_size, out.get(), options);
    bool ok = copied.ok;
    if (!ok) {
        errno = copied.error ? copied.error : EIO;
        *reason = errorText(copied.side == FileCopy::Side::Write ? "cannot write a copy of" : "cannot read", source);
    } else if (::fchmod(out.get(), mode & 0755) != 0) {
        *reason = errorText("cannot set the mode of", target);
        ok = false;
    } else if (const int closed = out.close()) {
        errno = closed;
        *reason = errorText("cannot write a copy of", source);
        ok = false;
    }
    if (!ok)
        StagedFiles::removeAt(folder, StagedFiles::temporaryName(name));
    *size = info.st_size;
    return ok;
}

// Copies the regular file source to target through a new file beside target
// that is renamed over it (never written into: a program running from the
// old file keeps its text). The data reaches the disk with the flush of the
// whole set.
bool copyFile(const QByteArray &source, const QByteArray &target, mode_t mode, QString *reason)
{
    const UniqueFd folder = openFolder(parentOf(target));
    const QString name = nameOf(target);
    qint64 size = 0;
    if (!writeTemporary(source, folder.get(), name, mode, &size, reason))
        return false;
    if (::renameat(folder.get(), QFile::encodeName(StagedFiles::temporaryName(name)).constData(), folder.get(),
            QFile::encodeName(name).constData())
        == 0)
        return true;
    *reason = errorText("cannot replace", target);
    StagedFiles::removeAt(folder.get(), StagedFiles::temporaryName(name));
    return false;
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
    const QByteArray temporary = parentOf(target) + '/' + QFile::encodeName(StagedFiles::temporaryName(nameOf(target)));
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
    return copyFile(source, target, from.st_mode, reason);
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
            return copyFile(from, to, st.st_mode, reason);
        *reason = errorText("cannot keep", from);
        return false;
    });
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

// The installation folder as the update replaces it: a link to a folder (a
// development setup) stays one, its folder being the one replaced.
QByteArray resolvedTarget(const QString &target)
{
    QByteArray to = QFile::encodeName(target);
    if (char *real = ::realpath(to.constData(), nullptr)) {
        to = real;
        std::free(real);
    }
    return QFile::encodeName(QDir::cleanPath(QFile::decodeName(to)));
}

// Puts the new set together in staging (a new folder in parent): the
// installed set's entries (when there is one, with its folder's mode), then
// the stick's over them.
bool buildSet(
    const QByteArray &from, const QByteArray &to, const QByteArray &staging, const struct stat *installed, QString *why)
{
    const bool made = installed
        ? ::mkdir(staging.constData(), 0700) == 0 && ::chmod(staging.constData(), installed->st_mode & 07777) == 0
        : ::mkdir(staging.constData(), 0777) == 0;
    if (!made)
        *why = errorText("cannot make the folder", staging);
    return made && (!installed || linkTree(to, staging, why)) && copyChildren(from, staging, true, why);
}

} // namespace

QString installPath(const QString &name)
{
    return QStringLiteral("/usr/local/veltrin/") + name;
}

QStringList updatedFolders()
{
    return {installPath(QStringLiteral("bin")), installPath(QStringLiteral("lua"))};
}

void settleInterruptedUpdate(const QString &target)
{
    const QByteArray to = resolvedTarget(target);
    const UniqueFd parent = openFolder(parentOf(to));
    if (!parent.isValid())
        return;
    const QString name = nameOf(to);
    const QByteArray retired = QFile::encodeName(retiredName(name));
    struct stat st {
    };
    if (::fstatat(parent.get(), retired.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && ::fstatat(parent.get(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (::renameat(parent.get(), retired.constData(), parent.get(), QFile::encodeName(name).constData()) == 0)
            CPF_LOG(WARN, "ServiceCopy") << "put back " << QFile::decodeName(to)
                                         << " that an update cut short left aside";
        ::fsync(parent.get());
    }
    StagedFiles::removeAt(parent.get(), retiredName(name));
    StagedFiles::removeAt(parent.get(), StagedFiles::temporaryName(name));
}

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
    const QByteArray to = resolvedTarget(target);
    if (!QDir().mkpath(QFile::decodeName(parentOf(to)))) {
        why = errorText("cannot make the folder", parentOf(to));
        return false;
    }
    settleInterruptedUpdate(QFile::decodeName(to));
    struct stat installed {
    };
    const bool hadSet = ::stat(to.constData(), &installed) == 0;
    if (hadSet && !S_ISDIR(installed.st_mode)) {
        errno = ENOTDIR;
        why = errorText("no folder at", to);
        return false;
    }
    // The new set is put together beside the old one, which nothing touches,
    // and takes its place only whole and flushed.
    const QString name = nameOf(to);
    const UniqueFd parent = openFolder(parentOf(to));
    StagedFiles swap;
    const QString staging = StagedFiles::temporaryName(name);
    swap.add(parent.get(), staging, parent.get(), name, StagedFiles::Folder, retiredName(name), true);
    if (!buildSet(from, to, parentOf(to) + '/' + QFile::encodeName(staging), hadSet ? &installed : nullptr, &why))
        return false;
    const StagedFiles::Outcome outcome = swap.commit();
    if (outcome.ok())
        return true;
    errno = outcome.error;
    why = errorText(
        outcome.result == StagedFiles::Result::NotDurable ? "cannot flush the folder of" : "cannot put in place", to);
    return false;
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
    const UniqueFd folder = openFolder(parentOf(to));
    const QString name = nameOf(to);
    qint64 size = 0;
    if (!writeTemporary(from, folder.get(), name, file.st_mode, &size, &why))
        return false;
    // The new file whole on the disk before it takes the name, and the name
    // with its folder.
    StagedFiles staged;
    staged.add(folder.get(), name, size);
    const StagedFiles::Outcome outcome = staged.commit();
    if (outcome.ok())
        return true;
    errno = outcome.error;
    why = errorText("cannot replace", to);
    return false;
}

} // namespace ServiceCopy
