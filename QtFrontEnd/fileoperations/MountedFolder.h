#pragma once

#include <QString>

#include <sys/types.h>

// A folder on a removable medium (a host path), as it was when a run began:
// the run asks before each file whether the folder is still that folder.
// When a stick is pulled the automounter removes its mount folder; a folder
// of that name made again, or another stick mounted there, is a different
// folder (another file system, or another inode), and writing on would put
// the rest of the run on the internal storage or on the wrong medium.
//
// Nothing here ever makes the folder itself or anything above it.
class MountedFolder
{
public:
    MountedFolder() = default;
    // Looks at path now; invalid when it is no folder.
    explicit MountedFolder(const QString &path);

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    // The file system the folder was on.
    dev_t device() const { return m_device; }

    // Whether path is still the folder seen at the start.
    bool isStillThere() const;
    // Makes the folders of relative (a clean path without "..") below the
    // folder, one level at a time, so that a folder gone away is never made
    // again. False when one cannot be made; errno tells why.
    bool makePathBelow(const QString &relative) const;
    // Flushes the whole file system of the folder onto its medium, through
    // a descriptor of the folder itself, with sync (::syncfs when null).
    // 0, or the errno of the failure (ENODEV when the folder is no longer
    // the one seen at the start).
    int flush(int (*sync)(int fd) = nullptr) const;

private:
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_valid = false;
};
