/*
 * Keeps one directory open by descriptor and does folder walks, listings, small reads, folder
 * creation and the final flush relative to it, so a path that later leads elsewhere cannot
 * redirect them. The constructor stores device, inode and mount id beside the descriptor, and
 * isStillThere compares them with a fresh open of the same path. Work below the folder goes
 * through openFolder into openBelow, which takes one path level at a time. Only flush asks
 * isStillThere by itself; before other steps the caller has to ask.
 */
#include "MountedFolder.h"

#include "DeviceRoot.h"
#include "FileFaults.h"
#include "StagedFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kMountTable = "/proc/self/mounts";

#ifndef STATX_MNT_ID_UNIQUE
// Headers without the name can still meet a kernel that knows the bit; a kernel that does not know
// it leaves it out of stx_mask.
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

// The mount a descriptor lies on: the kernel's unique id where it has one,
// else its plain id, which is not given to another mount while the
// descriptor keeps this one alive (and so tells a re-mount just as well);
// kernels without either in statx name it in the descriptor's fdinfo.
quint64 mountIdOf(int fd)
{
    struct statx info {
    };
    // Both kinds of id arrive in stx_mnt_id, so either bit in the returned mask means the field is
    // filled.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID | STATX_MNT_ID_UNIQUE, &info) == 0
        && (info.stx_mask & (STATX_MNT_ID | STATX_MNT_ID_UNIQUE)) != 0)
        return info.stx_mnt_id;
    QFile fdinfo(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!fdinfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : fdinfo.readAll().split('\n')) {
        // The label is seven characters long, and trimming drops the tab after it: "mnt_id:\t29"
        // gives 29.
        if (line.startsWith("mnt_id:"))
            return line.mid(7).trimmed().toULongLong();
    }
    return 0;
}

// A mount table's field, with the octal escapes of blanks and backslashes
// undone ("/media/My\040Stick").
QByteArray unescaped(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: "\040" is octal 40, which is 32, a blank.
        // Anything that is not octal is copied as it stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                // Skips the three digits; the loop's own step passes the backslash.
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}
} // namespace

MountedFolder::MountedFolder(const QString &path) : m_path(path)
{
    // Filled completely before it becomes m_held, so a valid object has all its fields and a
    // failed open or fstat leaves it invalid.
    auto held = std::make_shared<Held>();
    // The mount folder itself must not be a link: a stick cannot make one
    // there, and a link would lead the run wherever it points.
    held->fd.reset(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {
    };
    if (!held->fd.isValid() || ::fstat(held->fd.get(), &info) != 0)
        return;
    held->device = info.st_dev;
    held->inode = info.st_ino;
    held->mountId = mountIdOf(held->fd.get());
    m_held = std::move(held);
}

bool MountedFolder::isMountPoint(const QString &hostPath)
{
    // The comparison below is byte for byte, so a trailing slash or a doubled one has to go first.
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(DeviceRoot::devicePath(QDir::cleanPath(hostPath))));
    QFile table(DeviceRoot::path(QLatin1String(kMountTable)));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    bool listed = false;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The second field is the mount folder. Splitting comes before unescaping, since an
        // unescaped blank would cut the name in two.
        if (fields.size() >= 2 && unescaped(fields.at(1)) == folder) {
            listed = true;
            break;
        }
    }
    if (!listed || DeviceRoot::isSet())
        return listed;
    // On the unit's own root the folder itself must be another file system
    // than the one it lies in: a mount folder left behind is a folder of the
    // internal storage.
    struct stat self {
    };
    struct stat parent {
    };
    const QByteArray path = QFile::encodeName(hostPath);
    // At the top of a mount, ".." leads into the file system it is mounted on, so the device
    // numbers differ; in a plain folder they are equal.
    return ::stat(path.constData(), &self) == 0 && ::stat((path + "/..").constData(), &parent) == 0
        && self.st_dev != parent.st_dev;
}

bool MountedFolder::isStillThere() const
{
    if (!m_held)
        return false;
    // Opened anew by name, because the held descriptor would go on matching itself after the stick
    // was gone from the path.
    const UniqueFd now(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {
    };
    return now.isValid() && ::fstat(now.get(), &info) == 0 && info.st_dev == m_held->device
        && info.st_ino == m_held->inode && mountIdOf(now.get()) == m_held->mountId && isMountPoint(m_path);
}

UniqueFd MountedFolder::openFolder(const QString &relative, bool create) const
{
    if (!m_held) {
        // No system call has failed here, so errno is set by hand; makeFolder returns it, and a
        // leftover 0 would read as success.
        errno = ENOENT;
        return UniqueFd();
    }
    return openBelow(m_held->fd.get(), relative, create);
}

UniqueFd MountedFolder::openBelow(int folder, const QString &relative, bool create)
{
    // A duplicate, so the caller owns the result and the folder passed in stays open. An empty
    // path returns this duplicate.
    UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        // Refused because it could climb out of the starting folder.
        if (part == QLatin1String("..")) {
            errno = EINVAL;
            return UniqueFd();
        }
        const QByteArray name = QFile::encodeName(part);
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        // O_NOFOLLOW guards only the last part of a path, which is why each level gets its own
        // openat.
        int next = ::openat(current.get(), name.constData(), kFlags);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST is no failure: something else made the entry in between, and the second open
            // decides whether it is a real folder.
            if (FileFaults::injected(FileFaults::Step::Create, current.get(), name.constData())
                || (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST))
                return UniqueFd();
            next = ::openat(current.get(), name.constData(), kFlags);
        }
        if (next < 0) {
            // Closing the descriptor may change errno, which the caller reads for the reason.
            const int error = errno;
            current.reset();
            errno = error;
            return current;
        }
        current.reset(next);
    }
    return current;
}

QStringList MountedFolder::entries(const QString &relative) const
{
    QStringList names;
    const UniqueFd folder = openFolder(relative, false);
    QList<QByteArray> native;
    if (folder.isValid() && StagedFiles::entriesOf(folder.get(), native)) {
        for (const QByteArray &name : std::as_const(native))
            names << QFile::decodeName(name);
    }
    return names;
}

QList<MountedFolder::Entry> MountedFolder::listing(const QString &relative) const
{
    QList<Entry> listed;
    const UniqueFd folder = openFolder(relative, false);
    // fdopendir takes over the descriptor it is given, so it gets a copy while folder keeps its
    // own; if it fails, the copy still has to be closed here.
    const int copy = folder.isValid() ? ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0) : -1;
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return listed;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not report a type in the directory entry; the entry is then
        // examined itself, without following a link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {
            };
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        listed.append({QFile::decodeName(entry->d_name), isFolder});
    }
    ::closedir(dir);
    return listed;
}

bool MountedFolder::finds(const QString &relative, const QString &name) const
{
    const UniqueFd folder = openFolder(relative, false);
    struct stat info {
    };
    // A lookup that fails for another reason than a missing name also gives false.
    return folder.isValid()
        && ::fstatat(folder.get(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

int MountedFolder::makeFolder(const QString &relative) const
{
    // "a/b/c" splits into parent "a/b" and name "c". Without a slash the index is -1, so the
    // parent is the mount folder and mid(0) the whole name.
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const UniqueFd parent = openFolder(slash < 0 ? QString() : relative.left(slash), false);
    if (!parent.isValid())
        return errno;
    const QByteArray name = QFile::encodeName(relative.mid(slash + 1));
    // Unlike in openBelow, EEXIST is passed on, so the caller learns that the name is taken.
    if (FileFaults::injected(FileFaults::Step::Create, parent.get(), name.constData())
        || ::mkdirat(parent.get(), name.constData(), 0777) != 0)
        return errno;
    return 0;
}

QByteArray MountedFolder::readSmallFile(const QString &relative, qint64 limit) const
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const UniqueFd folder = openFolder(slash < 0 ? QString() : relative.left(slash), false);
    if (!folder.isValid())
        return QByteArray();
    // O_NONBLOCK: whatever a stick holds at the name, opening it never waits.
    const UniqueFd file(::openat(folder.get(), QFile::encodeName(relative.mid(slash + 1)).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {
    };
    // Checked on the open descriptor, so the file examined is the one read, and before the buffer
    // is allocated. A size equal to limit still passes.
    if (!file.isValid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return QByteArray();
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // One read may deliver less than asked, so it repeats until the size seen by fstat is reached;
    // bytes added later are left out.
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // An error, or an end before that size because the file shrank, drops what was read rather
        // than returning part of it.
        if (n <= 0)
            return QByteArray();
        done += n;
    }
    return bytes;
}

int MountedFolder::flush() const
{
    // Comes first because syncfs works on the held descriptor and cannot tell whether the path
    // still leads to that mount.
    if (!isStillThere())
        return ENODEV;
    if (FileFaults::injected(FileFaults::Step::FlushMedium, fd()) || ::syncfs(fd()) != 0)
        return errno;
    return 0;
}
