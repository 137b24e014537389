#include "UsbStick.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "FileCopy.h"
#include "FileFaults.h"
#include "ReservedStickNames.h"
#include "StagedFiles.h"
#include "StickNames.h"
#include "StickPlan.h"
#include "StickRecords.h"
#include "UniqueFd.h"
#include "UsbDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const LogName = "UsbStick";
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

// The entries of an open folder in byte order, "." and ".." left out; false
// with errno.
bool entriesOf(int folder, QList<QByteArray> &names)
{
    if (!StagedFiles::entriesOf(folder, names))
        return false;
    std::sort(names.begin(), names.end());
    return true;
}

// One name of a folder, never a path: no "/", not "." or "..".
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// The copy of a folder of the unit into a new folder on the stick.
class TreeCopy
{
public:
    explicit TreeCopy(const MountedFolder &stick) : m_stick(stick) { }

    // Copies the entries of from into to (both open folders); path names
    // from for the log, unitPath and stickPath are from's path below the
    // copied folder and to's below the copy ("" at the top). 0 or errno.
    int folder(int from, int to, const QString &path, const QString &unitPath = QString(),
        const QString &stickPath = QString())
    {
        QList<QByteArray> names;
        if (!entriesOf(from, names))
            return errno;
        for (const QByteArray &name : std::as_const(names)) {
            struct stat info {
            };
            if (::fstatat(from, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return errno;
            const bool isFolder = S_ISDIR(info.st_mode);
            const QString unitName = QFile::decodeName(name);
            if (!isFolder && !S_ISREG(info.st_mode)) {
                CPF_LOG(WARN, LogName) << "left out " << path << '/' << unitName << ": neither a file nor a folder";
                continue;
            }
            // Each entry of the copy a name of its own, as every writer of a
            // stick names (the copy's folder is new: nothing of the stick
            // is in it).
            const QString unitEntry = unitPath.isEmpty() ? unitName : unitPath + QLatin1Char('/') + unitName;
            const QString stickName = m_plan.placeIn(stickPath, {unitEntry, unitName, unitEntry}, isFolder);
            if (stickName.isEmpty())
                return EEXIST;
            const QString stickEntry = stickPath.isEmpty() ? stickName : stickPath + QLatin1Char('/') + stickName;
            const int error = isFolder
                ? subfolder(from, name, to, stickName, path + QLatin1Char('/') + unitName, unitEntry, stickEntry)
                : file(from, name, info.st_size, to, stickName);
            if (error != 0) {
                CPF_LOG(ERROR, LogName) << "copying " << path << '/' << unitName
                                        << " onto the stick failed: " << strerror(error);
                return error;
            }
        }
        return 0;
    }

private:
    int subfolder(int from, const QByteArray &name, int to, const QString &stickName, const QString &path,
        const QString &unitPath, const QString &stickPath)
    {
        const QByteArray target = native(stickName);
        if (FileFaults::injected(FileFaults::Step::Create, to, target.constData())
            || ::mkdirat(to, target.constData(), 0777) != 0)
            return errno;
        const UniqueFd source(::openat(from, name.constData(), kFolderFlags));
        if (!source.isValid())
            return errno;
        const UniqueFd copy(::openat(to, target.constData(), kFolderFlags));
        if (!copy.isValid())
            return errno;
        return folder(source.get(), copy.get(), path, unitPath, stickPath);
    }

    int file(int from, const QByteArray &name, qint64 size, int to, const QString &stickName)
    {
        // Before each file: a stick pulled or seated anew is a failed copy,
        // never one onto whatever is at its place now.
        if (!m_stick.isStillThere())
            return ENODEV;
        const UniqueFd input(::openat(from, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!input.isValid())
            return errno;
        const QByteArray target = native(stickName);
        UniqueFd output;
        if (FileFaults::injected(FileFaults::Step::Create, to, target.constData()) == 0)
            output.reset(::openat(to, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!output.isValid())
            return errno;
        const FileCopy::Result result = FileCopy::copy(input.get(), 0, size, output.get());
        if (!result.ok)
            return result.error != 0 ? result.error : EIO; // a source cut short is no whole copy
        return output.close();
    }

    const MountedFolder &m_stick;
    StickPlan m_plan;
};

} // namespace

UsbStick UsbStick::named(const QString &name)
{
    const UsbDrives *drives = UsbDrives::instance();
    return drives ? fromDrive(drives->drive(name)) : UsbStick();
}

UsbStick UsbStick::holding(const QString &path)
{
    const UsbDrives *drives = UsbDrives::instance();
    if (!drives)
        return UsbStick();
    const QString clean = QDir::cleanPath(path);
    for (const DriveInfo &drive : drives->drives()) {
        const QString folder = QDir::cleanPath(drive.mountPoint);
        if (!drive.mountPoint.isEmpty() && (clean == folder || clean.startsWith(folder + QLatin1Char('/'))))
            return fromDrive(drive);
    }
    return UsbStick();
}

UsbStick UsbStick::fromDrive(const DriveInfo &drive)
{
    UsbStick stick;
    if (drive.mountPoint.isEmpty())
        return stick;
    stick.m_name = drive.name;
    stick.m_folder = QDir::cleanPath(drive.mountPoint);
    stick.m_device = drive.device;
    stick.m_uuid = drive.uuid;
    return stick;
}

bool UsbStick::isPresent() const
{
    const UsbDrives *drives = UsbDrives::instance();
    if (!drives || m_folder.isEmpty())
        return false;
    for (const DriveInfo &drive : drives->drives()) {
        if (drive.device == m_device && drive.uuid == m_uuid && QDir::cleanPath(drive.mountPoint) == m_folder)
            return true;
    }
    return false;
}

MountedFolder UsbStick::holdMountFolder() const
{
    return isPresent() ? MountedFolder(DeviceRoot::path(m_folder)) : MountedFolder();
}

MountedFolder UsbStick::open() const
{
    MountedFolder stick = holdMountFolder();
    if (stick.isValid() && stick.isStillThere())
        return stick;
    CPF_LOG(ERROR, LogName) << "the stick " << m_name << " is not at " << m_folder << " any more";
    errno = ENODEV;
    return MountedFolder();
}

bool UsbStick::relative(const QString &path, QString *below) const
{
    if (m_folder.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    if (clean == m_folder) {
        below->clear();
        return true;
    }
    if (!clean.startsWith(m_folder + QLatin1Char('/')))
        return false;
    *below = clean.mid(m_folder.size() + 1);
    return true;
}

int UsbStick::copyTree(const QString &source, const QString &name) const
{
    const MountedFolder stick = open();
    if (!stick.isValid())
        return ENODEV;
    const UniqueFd from(::open(native(DeviceRoot::path(source)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from.isValid()) {
        const int error = errno;
        CPF_LOG(ERROR, LogName) << "cannot open " << source << ": " << strerror(error);
        return error;
    }
    const QString target = StickNames::stickName(name);
    // The copy's folder under a hidden name nothing on the stick holds:
    // whatever stands at one (a copy a cut left, a PC's own) is never
    // removed, nor written into.
    QString temporary;
    QByteArray temporaryName;
    for (int n = 1;; ++n) {
        temporary = StagedFiles::temporaryName(target, n);
        temporaryName = native(temporary);
        if (FileFaults::injected(FileFaults::Step::Create, stick.fd(), temporaryName.constData()))
            return errno;
        if (::mkdirat(stick.fd(), temporaryName.constData(), 0777) == 0)
            break;
        if (errno != EEXIST || n == 1000)
            return errno;
    }
    const QString aside = ReservedStickNames::setAsideOfCopy(target);
    StagedFiles staged(StagedFiles::Flush::WholeMedium);
    staged.add(stick.fd(), temporary, stick.fd(), target, StagedFiles::Folder, aside);
    int error = 0;
    {
        const UniqueFd copy(::openat(stick.fd(), temporaryName.constData(), kFolderFlags));
        error = copy.isValid() ? TreeCopy(stick).folder(from.get(), copy.get(), source) : errno;
    }
    if (error == 0 && !stick.isStillThere())
        error = ENODEV;
    if (error != 0)
        return error; // the temporary goes with the staged entry
    const StagedFiles::Outcome outcome = staged.commit();
    if (!outcome.ok()) {
        CPF_LOG(ERROR, LogName) << "putting " << target << " in place on the stick failed: " << strerror(outcome.error);
        return outcome.error;
    }
    // An older copy an interrupted run left set aside is no newer than this
    // one. The medium flushed once more, so that a stick pulled right away
    // keeps no copy set aside either (a failure changes nothing of the new
    // copy, which is on the stick).
    StagedFiles::removeAt(stick.fd(), aside);
    stick.flush();
    return 0;
}

int UsbStick::append(const QString &name, const QByteArray &header, const QByteArray &data) const
{
    if (!isPlainName(name))
        return EINVAL;
    const MountedFolder stick = open();
    if (!stick.isValid())
        return ENODEV;
    const QByteArray file = native(StickNames::stickName(name));
    if (FileFaults::injected(FileFaults::Step::Create, stick.fd(), file.constData()))
        return errno;
    // O_NONBLOCK: whatever a stick holds at the name, opening it never waits.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool created = false;
    UniqueFd log(::openat(stick.fd(), file.constData(), kFlags));
    if (!log.isValid() && errno == ENOENT) {
        log.reset(::openat(stick.fd(), file.constData(), kFlags | O_CREAT | O_EXCL, 0666));
        created = log.isValid();
    }
    if (!log.isValid())
        return errno;
    struct stat info {
    };
    if (::fstat(log.get(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    if (created) {
        if (const int error = StagedFiles::writeAll(log.get(), header.constData(), header.size()))
            return error;
    }
    if (const int error = StagedFiles::writeAll(log.get(), data.constData(), data.size()))
        return error;
    // Each line on the medium once it is told written: a stick is pulled
    // without warning, and FAT keeps a file's size in its entry, which only
    // the file's own flush writes.
    if (FileFaults::injected(FileFaults::Step::FlushFile, log.get(), file.constData()) || ::fsync(log.get()) != 0)
        return errno;
    if (const int error = log.close())
        return error;
    // A new file's name is in its folder, which FAT writes apart from the
    // file: the medium once more.
    return created ? stick.flush() : 0;
}

int UsbStick::remove(const QString &path) const
{
    QString below;
    if (!relative(path, &below) || below.isEmpty())
        return EINVAL;
    const MountedFolder stick = open();
    if (!stick.isValid())
        return ENODEV;
    const QFileInfo entry(below);
    const UniqueFd folder = stick.openFolder(entry.path(), false);
    if (!folder.isValid())
        return errno;
    struct stat info {
    };
    if (::fstatat(folder.get(), native(entry.fileName()).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // The record first: a cut before the removal leaves an entry that is
    // nobody's, never a line for a name a PC may give another entry.
    if (const int error = StickRecords::forget(stick, {below}))
        return error;
    if (const int error = StagedFiles::removeAt(folder.get(), entry.fileName()))
        return error;
    return stick.flush();
}

int UsbStick::rename(const QString &folder, const QString &name, const QString &newName, QString *taken) const
{
    QString below;
    if (!relative(folder, &below) || !isPlainName(name))
        return EINVAL;
    const QString target = StickNames::stickName(newName);
    if (taken)
        *taken = target;
    // Names compared as FAT compares them: a new case of the entry's own
    // name is the same entry to the stick.
    const QString key = StickNames::key(target);
    const bool anotherName = StickNames::key(name) != key;
    // A backup or a log export would remove or replace whatever came to
    // stand at one of the unit's own names.
    if (anotherName && ReservedStickNames::isReserved(below, target))
        return EPERM;
    const MountedFolder stick = open();
    if (!stick.isValid())
        return ENODEV;
    const UniqueFd dir = stick.openFolder(below, false);
    if (!dir.isValid())
        return errno;
    const QByteArray from = native(name);
    struct stat info {
    };
    if (::fstatat(dir.get(), from.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    QList<QByteArray> entries;
    if (!entriesOf(dir.get(), entries))
        return errno;
    // A name typed by the user: it must not meet another entry, as FAT
    // compares names.
    for (const QByteArray &entry : std::as_const(entries)) {
        if (entry != from && StickNames::key(QFile::decodeName(entry)) == key)
            return EEXIST;
    }
    if (target == name)
        return 0;
    // An entry under another name is no longer the one the names record
    // lists. A line of its new name speaks for an entry gone (the look
    // above found none there; a PC removed it, say): it goes first, so that
    // the record never speaks for the renamed entry, wherever the unit is
    // cut off. The old name's lines go once the stick holds the new name
    // (below).
    if (anotherName) {
        if (const int error = StickRecords::forget(stick, {StickPlan::joined(below, target)}))
            return error;
    }
    const QByteArray to = native(target);
    if (FileFaults::injected(FileFaults::Step::Rename, dir.get(), from.constData()))
        return errno;
    if (!anotherName) {
        // A new case of the entry's own name: FAT finds the entry itself
        // under it and takes the rename for none, so the entry goes by way
        // of a hidden name (and back to its own when the second step fails).
        const QByteArray between = native(StagedFiles::temporaryName(target));
        if (::renameat(dir.get(), from.constData(), dir.get(), between.constData()) != 0)
            return errno;
        if (::renameat(dir.get(), between.constData(), dir.get(), to.constData()) != 0) {
            const int error = errno;
            ::renameat(dir.get(), between.constData(), dir.get(), from.constData());
            return error;
        }
        return stick.flush();
    }
    // Never onto an entry that came since the look above, nor onto one the
    // stick's own lookup finds there although no listing shows it (a PC
    // entry's short alias), where the file system can tell.
    if (::renameat2(dir.get(), from.constData(), dir.get(), to.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without the flag: the look above found no entry.
        if (::renameat(dir.get(), from.constData(), dir.get(), to.constData()) != 0)
            return errno;
    }
    if (const int error = stick.flush())
        return error;
    // The old name's lines once the rename is done: one the stick refused
    // leaves the entry its record's, and the next export finds it again.
    // Lines that could not go are for a name no entry has now, which the
    // next export drops when it looks at the folder: the rename stands.
    if (const int error = StickRecords::forget(stick, {StickPlan::joined(below, name)}))
        CPF_LOG(WARN, LogName) << "the names record keeps the lines of " << StickPlan::joined(below, name)
                               << " until the next export: " << strerror(error);
    return 0;
}
