#pragma once

#include "MountedFolder.h"

#include <QByteArray>
#include <QString>

struct DriveInfo;

// One USB stick of the drive service (UsbDrives), as the rest of the front
// end sees it: a name to show, whether it is there, a path to browse and
// read, and the only ways anything outside the export run and the backup
// writes onto it. A stick is outside input: every write goes through its
// mount folder held for the operation (MountedFolder), one level at a time,
// never through a link, after asking that the folder is still the drive the
// service listed; every name written is one a FAT stick holds as it is
// (StickNames).
//
// A handle holds no descriptor between operations (a held mount folder
// keeps the stick from being unmounted) and is cheap to copy. It is made and
// used in the thread of the drive service.
class UsbStick
{
public:
    // No stick.
    UsbStick() = default;

    // The drive named name that the process's drive service lists now (a
    // "[n]" marker is ignored), or with an empty name the default drive: the
    // last one listed, when it is mounted under "/media/". No stick when
    // there is none, or it is not mounted.
    static UsbStick named(const QString &name);
    // The listed drive whose mount folder holds path (a device path), or no
    // stick.
    static UsbStick holding(const QString &path);

    bool isValid() const { return !m_folder.isEmpty(); }
    // The drive's name as the user sees it ("USBKINGSTON").
    QString name() const { return m_name; }
    // Whether the drive service still lists this drive (the same device)
    // mounted at the same folder.
    bool isPresent() const;
    // The mount folder (a device path) for browsing, reading and showing
    // only: what goes onto the stick goes through the calls below.
    QString readOnlyPath() const { return m_folder; }
    // The mount folder opened now and held, for a run of the road that
    // writes below it (an export); invalid when the drive is not present.
    MountedFolder holdMountFolder() const;

    // Copies the folder source (a device path of the unit) with everything
    // below it into the folder name at the top of the stick, which it
    // replaces as a whole: the copy is made in a hidden temporary folder,
    // flushed onto the stick, and then takes the name in one step
    // (StagedFiles), the folder that had it removed only after that. Links
    // and special files of the source are left out. 0 once the whole tree is
    // on the stick under its name; else the errno of the first failure, and
    // whatever had the name before keeps it.
    int copyTree(const QString &source, const QString &name) const;

    // Appends data to the file name at the top of the stick; a file that is
    // new gets header first. Never through a link (one at name refuses the
    // append) and only to a regular file; flushed onto the stick before it
    // returns. 0, or the errno of the failure.
    int append(const QString &name, const QByteArray &header, const QByteArray &data) const;

    // Removes the entry at path (a device path strictly below the mount
    // folder): a file, a link (never what it points at) or a folder with
    // everything below it, links again removed and never followed. The
    // folders on the way are never followed as links. 0, or the errno of the
    // failure (ENOENT when there is no such entry).
    int remove(const QString &path) const;

    // Renames the entry name of folder (a device path, the mount folder or a
    // folder below it) to newName as a FAT stick holds it
    // (StickNames::stickName), which is put into taken. EEXIST, nothing
    // changed, when that name meets another entry of the folder without
    // regard to case (FAT holds such names as one entry); EPERM, nothing
    // changed, when it is one the unit keeps for its own files there
    // (ReservedStickNames). Under another name the entry is nobody's in the
    // names records from then on. 0, or the errno of the failure.
    int rename(const QString &folder, const QString &name, const QString &newName, QString *taken = nullptr) const;

private:
    static UsbStick fromDrive(const DriveInfo &drive);
    // The mount folder, held and checked to be still this drive's; invalid
    // with errno ENODEV otherwise.
    MountedFolder open() const;
    // path below the mount folder ("" for the folder itself); false when it
    // is not in it.
    bool relative(const QString &path, QString *below) const;

    QString m_name;
    QString m_folder;
    QString m_device;
    QString m_uuid;
};
