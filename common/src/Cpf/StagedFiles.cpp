#include "StagedFiles.h"

#include "StickNames.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using FileFaults::injected;
using Step = FileFaults::Step;

namespace {
QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

bool isFlagUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

int removeNative(int folder, const QByteArray &name)
{
    struct stat info {
    };
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (injected(Step::Remove, folder, name.constData()))
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
    // O_NOFOLLOW: a link put at the name since the look above is not entered.
    const UniqueFd inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.isValid())
        return errno;
    QList<QByteArray> names;
    if (!StagedFiles::entriesOf(inner.get(), names))
        return errno;
    for (const QByteArray &entry : std::as_const(names)) {
        if (const int error = removeNative(inner.get(), entry))
            return error;
    }
    return ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}
} // namespace

StagedFiles::StagedFiles(Flush flush) : m_flush(flush)
{
}

StagedFiles::~StagedFiles()
{
    discard();
}

QString StagedFiles::temporaryName(const QString &name, int n)
{
    return QLatin1Char('.') + name + (n < 2 ? QStringLiteral(".tmp") : QStringLiteral("~%1.tmp").arg(n));
}

int StagedFiles::createTemporary(int folder, const QString &name, mode_t mode)
{
    const QByteArray temporary = native(temporaryName(name));
    if (injected(Step::Create, folder, temporary.constData()))
        return -1;
    // O_EXCL with O_NOFOLLOW: whatever stands under the name (a link above
    // all) is never written through.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::openat(folder, temporary.constData(), kFlags, mode);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    // A file left there by a cut run is never the newest version of
    // anything, and a link there is removed, never followed. A folder is no
    // temporary of ours: it stays, and so does the name.
    struct stat standing {
    };
    if (::fstatat(folder, temporary.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(standing.st_mode)) {
        errno = EEXIST;
        return -1;
    }
    if (const int error = removeNative(folder, temporary)) {
        errno = error;
        return -1;
    }
    return ::openat(folder, temporary.constData(), kFlags, mode);
}

int StagedFiles::createFreshTemporary(int folder, const QString &name, mode_t mode, QString *temporary)
{
    // Enough for every leftover a cut run could leave beside one name.
    constexpr int kMostTries = 1000;
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    for (int n = 1; n <= kMostTries; ++n) {
        const QString candidate = temporaryName(name, n);
        const QByteArray native = QFile::encodeName(candidate);
        if (injected(Step::Create, folder, native.constData()))
            return -1;
        const int fd = ::openat(folder, native.constData(), kFlags, mode);
        if (fd >= 0) {
            *temporary = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

namespace {
// Renames from to name in folder where nothing stands at name, never onto
// what came since the look (where the file system can tell).
int renameToFree(int folder, const QByteArray &from, const QByteArray &name)
{
    if (injected(Step::Rename, folder, from.constData()))
        return errno;
    if (::renameat2(folder, from.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!isFlagUnsupported(errno))
        return errno;
    struct stat standing {
    };
    if (::fstatat(folder, name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, from.constData(), folder, name.constData()) == 0 ? 0 : errno;
}
} // namespace

int StagedFiles::replaceFile(int folder, const QString &temporary, const QString &name,
    const std::function<int()> &flush, bool *inPlace, QString *leftover)
{
    const QByteArray from = native(temporary);
    const QByteArray to = native(name);
    if (inPlace)
        *inPlace = false;
    const auto failed = [&](int error) {
        removeNative(folder, from);
        return error;
    };
    // The new file's data on the medium before any name points at it.
    if (const int error = flush())
        return failed(error);
    struct stat standing {
    };
    if (::fstatat(folder, to.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return failed(errno);
        if (const int error = renameToFree(folder, from, to))
            return failed(error);
        if (inPlace)
            *inPlace = true;
        return flush();
    }
    if (S_ISDIR(standing.st_mode))
        return failed(EISDIR);
    if (!S_ISREG(standing.st_mode)) {
        // A link or the like holds no data of its own: replaced in one step.
        if (injected(Step::Rename, folder, from.constData())
            || ::renameat(folder, from.constData(), folder, to.constData()) != 0)
            return failed(errno);
        if (inPlace)
            *inPlace = true;
        return flush();
    }
    // The old file keeps its clusters, under the temporary's name, until
    // the new one's name is on the medium: a rename over it would free them
    // at once, and a stick cut before its folder is written would keep the
    // old name on clusters the medium calls free.
    QByteArray old = from;
    if (injected(Step::Rename, folder, from.constData()))
        return failed(errno);
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_EXCHANGE) != 0) {
        if (!isFlagUnsupported(errno))
            return failed(errno);
        // Set aside first, under a hidden name nothing holds, and that on
        // the medium before the new file takes the name: two entries of one
        // name are never on the medium.
        int error = EEXIST;
        for (int n = 1; n <= 1000 && error == EEXIST; ++n) {
            old =
                native(QLatin1Char('.') + name + (n == 1 ? QStringLiteral(".old") : QStringLiteral("~%1.old").arg(n)));
            error = renameToFree(folder, to, old);
        }
        if (error)
            return failed(error);
        error = flush();
        if (error == 0)
            error = renameToFree(folder, from, to);
        if (error) {
            // The old file back at its name, where it still can be.
            renameToFree(folder, old, to);
            return failed(error);
        }
    }
    if (inPlace)
        *inPlace = true;
    const int error = removeFile(folder, QFile::decodeName(old), flush);
    if (error != 0 && leftover) {
        struct stat left {
        };
        if (::fstatat(folder, old.constData(), &left, AT_SYMLINK_NOFOLLOW) == 0)
            *leftover = QFile::decodeName(old);
    }
    return error;
}

int StagedFiles::putFile(int folder, const QString &name, const QByteArray &content, const std::function<int()> &flush,
    bool *inPlace, QString *leftover)
{
    if (inPlace)
        *inPlace = false;
    QString temporary;
    UniqueFd output(createFreshTemporary(folder, name, 0666, &temporary));
    if (!output.isValid())
        return errno;
    int error = writeAll(output.get(), content.constData(), content.size());
    if (error == 0)
        error = output.close();
    if (error != 0) {
        removeAt(folder, temporary); // its own temporary only
        return error;
    }
    return replaceFile(folder, temporary, name, flush, inPlace, leftover);
}

int StagedFiles::removeFile(int folder, const QString &name, const std::function<int()> &flush)
{
    const QByteArray native = QFile::encodeName(name);
    // Held open across its removal: FAT frees a file's clusters only when
    // its last descriptor goes, so they stay taken until the folder without
    // its entry is on the medium. A stick cut in between keeps the entry on
    // clusters still taken, or the clusters without the entry (space lost,
    // which a check of the stick finds), never an entry on clusters the
    // medium calls free, which the next file written there would share.
    UniqueFd held(::openat(folder, native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (const int error = removeNative(folder, native))
        return error;
    if (const int error = flush())
        return error;
    if (!held.isValid())
        return 0;
    // Let go, the clusters are free in memory: their freeing on the medium
    // too.
    held.reset();
    return flush();
}

UniqueFd StagedFiles::openFolder(const QString &path)
{
    return UniqueFd(::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int StagedFiles::writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        if (injected(Step::Write, fd))
            return errno;
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? ENOSPC : errno;
        data += n;
        size -= n;
    }
    return 0;
}

int StagedFiles::removeAt(int folder, const QString &name)
{
    return removeNative(folder, native(name));
}

bool StagedFiles::entriesOf(int folder, QList<QByteArray> &names)
{
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        const int error = errno;
        if (copy >= 0)
            ::close(copy);
        errno = error;
        return false;
    }
    // A folder that cannot be read to its end (a failing stick) is no
    // listing: errno tells readdir's failure from its end.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

int StagedFiles::holdFolder(int fd)
{
    struct stat info {
    };
    if (::fstat(fd, &info) == 0) {
        for (size_t i = 0; i < m_folders.size(); ++i) {
            if (m_folders[i].device == info.st_dev && m_folders[i].inode == info.st_ino)
                return int(i);
        }
    }
    m_folders.push_back({UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), info.st_dev, info.st_ino});
    return int(m_folders.size() - 1);
}

void StagedFiles::add(int folder, const QString &name, qint64 size, Existing existing)
{
    add(folder, temporaryName(name), folder, name, size);
    m_entries.last().existing = existing;
}

void StagedFiles::addTemporary(
    int folder, const QString &temporary, const QString &name, qint64 size, Existing existing)
{
    add(folder, temporary, folder, name, size);
    m_entries.last().existing = existing;
}

void StagedFiles::add(int fromFolder, const QString &from, int folder, const QString &name, qint64 size,
    const QString &aside, bool exchange)
{
    const int source = holdFolder(fromFolder);
    const int target = folder == fromFolder ? source : holdFolder(folder);
    const HeldFolder &held = m_folders.at(size_t(target));
    m_names.insert(nameKey(held.device, held.inode, name));
    m_entries.append({source, from, target, name, size, aside, exchange});
}

bool StagedFiles::holds(int folder, const QString &name) const
{
    struct stat info {
    };
    return ::fstat(folder, &info) == 0 && m_names.contains(nameKey(info.st_dev, info.st_ino, name));
}

QString StagedFiles::nameKey(dev_t device, ino_t inode, const QString &name)
{
    // Names that FAT holds as one entry are one name here too: on a stick a
    // second file for "A.jpg" would take the place of "a.jpg", or remove
    // its temporary.
    return QStringLiteral("%1:%2/").arg(quint64(device)).arg(quint64(inode)) + StickNames::key(name);
}

bool StagedFiles::check(const Entry &entry, Outcome &outcome) const
{
    outcome.step = Step::Check;
    struct stat info {
    };
    if (injected(Step::Check, fd(entry.fromFolder), native(entry.from).constData())
        || ::fstatat(fd(entry.fromFolder), native(entry.from).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        outcome.error = errno;
        return false;
    }
    // A temporary that is not what was written (cut short, or replaced by
    // something else) never takes the name.
    const bool right = entry.size == Folder
        ? S_ISDIR(info.st_mode)
        : S_ISREG(info.st_mode) && (entry.size == AnySize || info.st_size == entry.size);
    if (!right)
        outcome.error = EIO;
    return right;
}

bool StagedFiles::flushData(Outcome &outcome) const
{
    if (flushesWholeMedia()) {
        outcome.step = Step::FlushMedium;
        const int medium = fd(m_entries.constFirst().fromFolder);
        if (injected(Step::FlushMedium, medium) || ::syncfs(medium) != 0) {
            outcome.error = errno;
            return false;
        }
        return true;
    }
    outcome.step = Step::FlushFile;
    for (const Entry &entry : m_entries) {
        const UniqueFd file(
            ::openat(fd(entry.fromFolder), native(entry.from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file.isValid() || injected(Step::FlushFile, file.get(), native(entry.from).constData())
            || ::fsync(file.get()) != 0) {
            outcome.error = errno;
            return false;
        }
    }
    return true;
}

bool StagedFiles::rename(const Entry &entry, Outcome &outcome, QList<Replaced> &replaced) const
{
    outcome.step = Step::Rename;
    const int from = fd(entry.fromFolder);
    const int to = fd(entry.folder);
    const QByteArray fromName = native(entry.from);
    const QByteArray name = native(entry.name);
    struct stat standing {
    };
    const bool taken = ::fstatat(to, name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0;
    outcome.hadPrevious = taken;
    if (entry.existing == Existing::Refused) {
        if (taken) {
            outcome.error = EEXIST;
            return false;
        }
        // Never onto an entry that came since the look above, where the file
        // system can tell.
        if (injected(Step::Rename, from, fromName.constData()) == 0
            && ::renameat2(from, fromName.constData(), to, name.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (!isFlagUnsupported(errno) || ::renameat(from, fromName.constData(), to, name.constData()) != 0) {
            outcome.error = errno;
            return false;
        }
        return true;
    }
    if (taken && entry.size == Folder && !S_ISDIR(standing.st_mode)) {
        // A link or a file where a folder goes: removed, never followed.
        if (const int error = removeNative(to, name)) {
            outcome.error = error;
            return false;
        }
    } else if (taken && S_ISDIR(standing.st_mode)) {
        if (entry.exchange) {
            if (injected(Step::Rename, from, fromName.constData()) == 0
                && ::renameat2(from, fromName.constData(), to, name.constData(), RENAME_EXCHANGE) == 0) {
                replaced.append({entry.fromFolder, entry.from});
                return true;
            }
            if (!isFlagUnsupported(errno) || entry.aside.isEmpty()) {
                outcome.error = errno;
                return false;
            }
        }
        if (!entry.aside.isEmpty()) {
            const QByteArray aside = native(entry.aside);
            if (const int error = removeNative(to, aside)) {
                outcome.error = error;
                return false;
            }
            if (injected(Step::Rename, to, name.constData())
                || ::renameat(to, name.constData(), to, aside.constData()) != 0) {
                outcome.error = errno;
                return false;
            }
            if (injected(Step::Rename, from, fromName.constData())
                || ::renameat(from, fromName.constData(), to, name.constData()) != 0) {
                // The previous entry back under its name, when it can be.
                const int error = errno;
                outcome.previousSetAside = injected(Step::Rename, to, aside.constData())
                    || ::renameat(to, aside.constData(), to, name.constData()) != 0;
                outcome.error = error;
                return false;
            }
            replaced.append({entry.folder, entry.aside});
            return true;
        }
    }
    // rename(2) replaces a file (or a link) at the name in one step.
    if (injected(Step::Rename, from, fromName.constData())
        || ::renameat(from, fromName.constData(), to, name.constData()) != 0) {
        outcome.error = errno;
        return false;
    }
    return true;
}

bool StagedFiles::flushNames(const QList<Entry> &renamed, bool wholeMedia, Outcome &outcome) const
{
    if (wholeMedia) {
        // A FAT stick keeps a file's entry (its name, first cluster and
        // size) with the file, not with the folder: a folder's flush leaves
        // renamed entries in memory. Only a flush of the whole file system
        // puts them on the medium, once per medium the names lie on.
        outcome.step = Step::FlushMedium;
        QSet<dev_t> flushed;
        for (const Entry &entry : renamed) {
            const HeldFolder &folder = m_folders.at(size_t(entry.folder));
            if (flushed.contains(folder.device))
                continue;
            flushed.insert(folder.device);
            if (injected(Step::FlushMedium, folder.fd.get()) || ::syncfs(folder.fd.get()) != 0) {
                outcome.error = errno;
                return false;
            }
        }
        return true;
    }
    // A few files on the unit's own storage: each renamed file's entry
    // (which is what FAT writes for it), then each folder's (which is what a
    // journalling file system writes for a rename).
    outcome.step = Step::FlushFile;
    for (const Entry &entry : renamed) {
        const QByteArray name = native(entry.name);
        const UniqueFd file(::openat(fd(entry.folder), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file.isValid() || injected(Step::FlushFile, file.get(), name.constData()) || ::fsync(file.get()) != 0) {
            outcome.error = errno;
            return false;
        }
    }
    outcome.step = Step::FlushFolder;
    QSet<int> folders;
    for (const Entry &entry : renamed) {
        folders.insert(entry.folder);
        folders.insert(entry.fromFolder);
    }
    for (const int folder : std::as_const(folders)) {
        if (injected(Step::FlushFolder, fd(folder)) || ::fsync(fd(folder)) != 0) {
            outcome.error = errno;
            return false;
        }
    }
    return true;
}

bool StagedFiles::flushesWholeMedia() const
{
    if (m_flush == Flush::WholeMedium)
        return true;
    for (const Entry &entry : m_entries) {
        if (entry.size == Folder)
            return true;
    }
    return false;
}

StagedFiles::Outcome StagedFiles::commit()
{
    Outcome outcome;
    if (m_entries.isEmpty())
        return outcome;
    const auto failed = [&outcome](Result result) {
        outcome.result = result;
        if (outcome.error == 0)
            outcome.error = EIO;
        return outcome;
    };
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!check(entry, outcome))
            return failed(Result::NotCommitted);
    }
    // The data on the medium before any name points at it.
    if (!flushData(outcome))
        return failed(Result::NotCommitted);
    const bool wholeMedia = flushesWholeMedia();
    QList<Entry> renamed;
    QList<Replaced> replaced;
    while (!m_entries.isEmpty()) {
        const Entry entry = m_entries.constFirst();
        if (!rename(entry, outcome, replaced))
            return failed(Result::NotCommitted);
        m_entries.removeFirst();
        renamed.append(entry);
        ++outcome.renamed;
        outcome.hadPrevious = false;
    }
    // The new names on the medium before what they replaced goes, and
    // before anybody is told that the files are there.
    if (!flushNames(renamed, wholeMedia, outcome))
        return failed(Result::NotDurable);
    for (const Replaced &entry : std::as_const(replaced))
        removeAt(fd(entry.folder), entry.name);
    m_names.clear();
    return outcome;
}

void StagedFiles::discard()
{
    for (const Entry &entry : std::as_const(m_entries))
        removeAt(fd(entry.fromFolder), entry.from);
    m_entries.clear();
    m_names.clear();
}

void StagedFiles::keep()
{
    m_entries.clear();
    m_names.clear();
}
