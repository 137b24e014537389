#pragma once

#include "UniqueFd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>

// The mount folder of a USB stick (a host path) as it was when a run began,
// held open for the whole run: every folder the run makes or enters, every
// file it creates and renames, and the flush of the stick, go through this
// descriptor, never through a path the stick could have redirected.
//
// A stick is outside input: no name on it is ever followed as a link (a link
// where a folder should be refuses the walk), and the run asks before each
// step whether the folder is still that stick. It is not once the mount
// table no longer lists it, once the folder is no mount (a stick pulled and
// its empty mount folder left behind would put the run on the internal
// storage), or once the folder is another mount than the one held (a stick
// knocked loose and seated again, which comes back with the same device and
// the same inode numbers, or another stick at its place): any re-mount during
// a run is a failed run. A mount is told by its mount id, which the kernel
// never gives to another mount while this descriptor keeps the first one.
//
// Copies share the descriptor. Nothing here ever makes the mount folder or
// anything above it.
class MountedFolder
{
public:
    MountedFolder() = default;
    // Opens path now; invalid when it is no folder, or a link.
    explicit MountedFolder(const QString &path);

    bool isValid() const { return m_held != nullptr; }
    QString path() const { return m_path; }
    // The held descriptor of the folder (-1 when invalid).
    int fd() const { return m_held ? m_held->fd.get() : -1; }
    // The file system the folder was on.
    dev_t device() const { return m_held ? m_held->device : 0; }

    // Whether path is still the stick seen at the start: the same mount, a
    // mount the mount table lists at that folder.
    bool isStillThere() const;

    // Opens the folder relative (a clean path without "..") below the mount
    // folder, one level at a time and never through a link; with create the
    // missing levels are made. Invalid when a level is missing, a link or no
    // folder; errno tells why (ELOOP or ENOTDIR for a link).
    UniqueFd openFolder(const QString &relative, bool create) const;
    // The same below any open folder.
    static UniqueFd openBelow(int folder, const QString &relative, bool create);
    // The names the folder relative below the mount folder holds, read
    // without following a link; none when it is not there.
    QStringList entries(const QString &relative) const;
    // The same with each entry's kind (a link is no folder).
    struct Entry {
        QString name;
        bool isFolder = false;
    };
    QList<Entry> listing(const QString &relative) const;
    // Whether the stick's own lookup finds name in the folder relative:
    // an entry of that name in any case, or one whose short FAT alias it
    // is ("REX~2" for "Re x"), which no listing shows. False when the
    // folder is not there.
    bool finds(const QString &relative, const QString &name) const;
    // Makes the folder relative (its parent there already) as a new entry:
    // EEXIST when anything of the stick answers to its name already. 0 or
    // the errno of the failure.
    int makeFolder(const QString &relative) const;
    // The regular file relative, when it is no larger than limit; empty
    // when it is not there, no regular file (a link is not followed) or
    // larger.
    QByteArray readSmallFile(const QString &relative, qint64 limit) const;

    // Flushes the whole file system of the stick through the held
    // descriptor, once the folder is checked to be still the stick. 0, or
    // the errno of the failure (ENODEV when it is not still there).
    int flush() const;

    // Whether the mount table (the device's "/proc/self/mounts", under the
    // device root) lists a mount at hostPath; on the unit's own root the
    // folder must also lie on another file system than its parent.
    static bool isMountPoint(const QString &hostPath);

private:
    struct Held {
        UniqueFd fd;
        dev_t device = 0;
        ino_t inode = 0;
        quint64 mountId = 0;
    };
    std::shared_ptr<const Held> m_held;
    QString m_path;
};
