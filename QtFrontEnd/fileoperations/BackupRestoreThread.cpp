#include "BackupRestoreThread.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "FileCopy.h"
#include "MountedFolder.h"
#include "ReservedStickNames.h"
#include "StagedFiles.h"
#include "StickNameRecord.h"
#include "StickPlan.h"
#include "StickRecords.h"
#include "UsbStick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
const char *const LogName = "BackupRestoreThread";

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

// What the entry name of folder takes on its medium, folders walked without
// following a link; 0 when there is none.
quint64 spaceTakenAt(int folder, const QByteArray &name)
{
    struct stat info {
    };
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    quint64 taken = quint64(info.st_blocks) * 512;
    if (!S_ISDIR(info.st_mode))
        return taken;
    const int inner = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *dir = inner >= 0 ? ::fdopendir(inner) : nullptr;
    if (!dir) {
        if (inner >= 0)
            ::close(inner);
        return taken;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            taken += spaceTakenAt(::dirfd(dir), QByteArray(entry->d_name));
    }
    ::closedir(dir);
    return taken;
}

// The kind of the entry name of folder, not following a link: 0 when there
// is none.
mode_t kindAt(int folder, const QString &name)
{
    struct stat info {
    };
    return ::fstatat(folder, native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? info.st_mode & S_IFMT : 0;
}

quint64 roundedUp(quint64 bytes, quint64 unit)
{
    return (bytes + unit - 1) / unit * unit;
}

// What one name takes in its folder on a FAT stick: a 32-byte entry, one
// more for each 13 characters of its long name, and one more for the "~2"
// a stick's name may get.
quint64 entryBytes(const QString &name)
{
    return 32 * (2 + quint64(name.size() + 12) / 13);
}

// The room the files (below source) take as a new folder on a medium that
// allocates unit bytes at a time, counted high rather than low: each file
// its size rounded up to whole units, each folder the units its entries
// take ("." and ".." included, one unit at least), and a unit for the new
// folder's own entry among those of the stick's top folder.
// sizes: the size of each file, in the order of files; recordBytes: the
// size of the names record at the top of the backup (0 for none).
quint64 spaceNeeded(
    const QStringList &files, const QList<quint64> &sizes, const QString &source, quint64 unit, quint64 recordBytes)
{
    quint64 needed = unit;
    // The bytes of each folder's entries, by its path below the backup
    // ("" the backup's own folder).
    QHash<QString, quint64> folders{{QString(), 0}};
    if (recordBytes > 0) {
        needed += roundedUp(recordBytes, unit);
        folders[QString()] += entryBytes(StickNameRecord::fileName());
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &path = files.at(i);
        if (path.isEmpty())
            continue;
        needed += roundedUp(sizes.value(i), unit);
        QString relative = path.mid(source.size() + 1);
        while (true) {
            const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
            const QString folder = slash < 0 ? QString() : relative.left(slash);
            const bool seen = folders.contains(folder);
            folders[folder] += entryBytes(relative.mid(slash + 1));
            if (seen || folder.isEmpty())
                break;
            relative = folder;
        }
    }
    for (const quint64 entries : std::as_const(folders))
        needed += roundedUp(2 * 32 + entries, unit);
    return needed;
}

// Why a name could not be made in folder: what the system said, unless it
// said that there was no such file while folder is still there, which is
// how FAT refuses a name it cannot hold (one of nothing but dots).
QByteArray whyNotMade(int folder, int error)
{
    struct stat info {
    };
    if (error == ENOENT && ::fstat(folder, &info) == 0 && info.st_nlink > 0)
        return QByteArrayLiteral("The target's file system refuses this name");
    return QByteArray(std::strerror(error));
}

// The code of a failure of the stick with errno error: a full medium (or
// quota) is one, a stick that cannot be written at all another, anything
// else otherwise.
int codeFor(int error, int otherwise)
{
    if (error == EROFS)
        return BackupRestoreThread::ReadOnly;
    return error == ENOSPC || error == EDQUOT ? BackupRestoreThread::TargetFull : otherwise;
}
} // namespace

BackupRestoreThread::BackupRestoreThread(QObject *parent) : QThread(parent)
{
}

BackupRestoreThread::~BackupRestoreThread()
{
    wait();
}

BackupRestoreThread *BackupRestoreThread::instance()
{
    // Owned by the application object, so it is gone before the process
    // ends rather than torn down with the static objects.
    static BackupRestoreThread *thread = new BackupRestoreThread(QCoreApplication::instance());
    return thread;
}

void BackupRestoreThread::setData(const QString &source, const QString &target, bool backup)
{
    m_sourceDir = QDir(source).absolutePath();
    m_targetDir = target;
    m_backup = backup;
}

void BackupRestoreThread::setData(const QString &source, const UsbStick &stick, const QString &folder)
{
    const QString mountFolder = stick.readOnlyPath();
    setData(source,
        mountFolder.isEmpty() ? QString()
                              : DeviceRoot::path(mountFolder + QLatin1Char('/') + folder + QLatin1Char('/')),
        true);
}

QString BackupRestoreThread::stagingDir() const
{
    return ReservedStickNames::backupStagingOf(withoutTrailingSlash(m_targetDir));
}

QString BackupRestoreThread::previousDir() const
{
    return ReservedStickNames::backupSetAsideOf(withoutTrailingSlash(m_targetDir));
}

bool BackupRestoreThread::exitSuccessful(QString &message) const
{
    switch (m_errorCode) {
    case TargetFull:
        message = QStringLiteral("Backup/Restore files failed. Destination device ran out of space.");
        break;
    case FileError: message = QStringLiteral("A file system error occurred during the copy. Please try again."); break;
    case WriteFailed:
        message = QStringLiteral("Backup/Restore files failed. Writing to the destination device failed.");
        break;
    case ReadOnly:
        message = QStringLiteral("Backup/Restore files failed. The USB stick cannot be written: it is read-only or "
                                 "damaged. Check it on a PC.");
        break;
    default: return true;
    }
    const QString staging = QFileInfo(stagingDir()).fileName();
    const QString previous = QFileInfo(previousDir()).fileName();
    switch (m_kept) {
    case KeptAsBefore:
    case KeptUnflushed: break;
    case KeptPrevious: message += QStringLiteral("\nThe previous backup was kept."); break;
    case KeptNewInStaging: message += QStringLiteral("\nThe new backup is in \"%1\".").arg(staging); break;
    case KeptBoth:
        message += QStringLiteral("\nThe new backup is in \"%1\", the previous one in \"%2\".").arg(staging, previous);
        break;
    case KeptNone:
        message += QStringLiteral("\nThe previous backup was removed to make room: the stick holds no backup now.");
        break;
    }
    return false;
}

void BackupRestoreThread::buildFileList(QStringList &list, QString path)
{
    if (path.isEmpty())
        return;
    if (!path.startsWith(m_sourceDir)) {
        CPF_LOG(ERROR, LogName) << QString::asprintf(
            "ERROR! Filename '%s' does not start with src dir '%s'", qPrintable(path), qPrintable(m_sourceDir));
        return;
    }
    const QFileInfo info(path);
    if (!info.isDir()) {
        list.append(path);
        m_fileSizes.append(quint64(std::max<qint64>(info.size(), 0)));
        m_totalBytes += m_fileSizes.constLast();
        return;
    }
    if (info.fileName() == QLatin1String("lost+found"))
        return;
    const QDir folder(path);
    const QFileInfoList entries = folder.entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString entryPath = path + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (entry.fileName() != QLatin1String("training"))
                buildFileList(list, entryPath);
        } else {
            list.append(entryPath);
            m_fileSizes.append(quint64(std::max<qint64>(entry.size(), 0)));
            m_totalBytes += m_fileSizes.constLast();
        }
    }
}

void BackupRestoreThread::run()
{
    m_errorCode = NoError;
    m_kept = KeptAsBefore;
    m_totalBytes = 0;
    m_fileSizes.clear();
    QStringList files;
    buildFileList(files, m_sourceDir);

    m_copyEnded.invalidate();
    if (m_backup) {
        backup(files);
    } else {
        const QString target = withoutTrailingSlash(m_targetDir);
        QDir().mkpath(target);
        const UniqueFd root = StagedFiles::openFolder(target);
        QStringList targets;
        for (const QString &file : std::as_const(files))
            targets << file.mid(m_sourceDir.size() + 1);
        if (root.isValid())
            copyFiles(files, targets, root.get(), nullptr);
        else
            m_errorCode = FileError;
    }
    if (!m_copyEnded.isValid())
        endCopy();
    // The full bar stays kFullBarMs before the dialog goes. The flushes and
    // renames that make a backup's copy the backup run within that time: on
    // a fast medium the user sees the pause, on a slow one the flush.
    const qint64 left = kFullBarMs - m_copyEnded.elapsed();
    if (left > 0)
        QThread::msleep(quint64(left));
}

void BackupRestoreThread::endCopy()
{
    Q_EMIT progress(100);
    m_copyEnded.start();
}

void BackupRestoreThread::backup(const QStringList &files)
{
    const QFileInfo targetPath(withoutTrailingSlash(m_targetDir));
    const QString target = targetPath.fileName();
    const QString staging = QFileInfo(stagingDir()).fileName();
    const QString previous = QFileInfo(previousDir()).fileName();
    // The stick's mount folder: the automounter's to make and remove.
    const MountedFolder medium(targetPath.absolutePath());
    if (!medium.isValid() || !medium.isStillThere()) {
        CPF_LOG(ERROR, LogName) << "the folder of the backup " << medium.path() << " is no USB stick";
        m_errorCode = FileError;
        return;
    }
    // Every name on the stick chosen before anything is touched, and the
    // record of those that are not the unit's own.
    StickNameRecord names;
    const QStringList targets = stickNames(files, &names);
    if (targets.contains(QString())) {
        m_errorCode = FileError;
        return;
    }
    const QByteArray record = names.isEmpty() ? QByteArray() : names.text();
    const int stick = medium.fd();
    settlePreviousRun(stick, target, previous);
    // What an earlier run left half-written or half-removed (a link there
    // only removed): never a backup.
    StagedFiles::removeAt(stick, staging);
    if (!makeRoom(stick, target, staging, files, record)) {
        noteReadOnly(medium);
        return;
    }
    if (FileFaults::injected(FileFaults::Step::Create, stick, native(staging).constData())
        || ::mkdirat(stick, native(staging).constData(), 0777) != 0) {
        const int error = errno;
        cpf_log("Failed to create %s: %s\n", qPrintable(stagingDir()), whyNotMade(stick, error).constData());
        m_errorCode = codeFor(error, FileError);
        noteReadOnly(medium);
        return;
    }
    UniqueFd root(::openat(stick, native(staging).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The record after the files, as the stick still is: one pulled during
    // the copy is a medium gone, whatever the record's write would say.
    bool copied = root.isValid() && copyFiles(files, targets, root.get(), &medium);
    if (copied && !record.isEmpty()) {
        if (!medium.isStillThere()) {
            CPF_LOG(ERROR, LogName) << "the medium went away: " << medium.path() << " is no longer the stick";
            m_errorCode = FileError;
            copied = false;
        } else {
            copied = writeRecord(root.get(), record);
        }
    }
    if (!root.isValid())
        m_errorCode = FileError;
    // Closed before the folder is renamed or removed: on FAT an open folder
    // keeps its cluster taken until its last descriptor goes, so a removal
    // flushed while it is open leaves that cluster taken on the medium with
    // no entry to free it.
    root.reset();
    endCopy();
    if (copied && !medium.isStillThere()) {
        CPF_LOG(ERROR, LogName) << "the medium went away: " << medium.path() << " is no longer the stick";
        m_errorCode = FileError;
        copied = false;
    }
    if (copied)
        copied = replaceTarget(medium, staging, target);
    // A partial copy is no backup: the stick keeps the previous one. After
    // names that could not be flushed, whatever the staging folder holds
    // stays for the next run: the medium may still have it as the backup.
    if (!copied)
        noteReadOnly(medium);
    if (!copied && m_kept != KeptBoth && m_kept != KeptNewInStaging && m_kept != KeptUnflushed) {
        StagedFiles::removeAt(stick, staging);
        // The removal on the medium too: a stick pulled before the dialog's
        // own flush would otherwise keep the partial copy's clusters taken,
        // and none of its entries to free them.
        if (FileFaults::injected(FileFaults::Step::FlushMedium, stick) || ::syncfs(stick) != 0)
            CPF_LOG(WARN, LogName) << "Failed to flush the removal of " << stagingDir() << ": " << strerror(errno);
    }
}

void BackupRestoreThread::noteReadOnly(const MountedFolder &medium)
{
    // Whatever a step was told (the step that meets the damage hears "I/O
    // error", the ones after it "read-only"), a stick that takes no writes
    // any more says so.
    struct statvfs now {
    };
    if (m_errorCode != NoError && m_errorCode != ReadOnly && ::fstatvfs(medium.fd(), &now) == 0
        && (now.f_flag & ST_RDONLY) != 0) {
        CPF_LOG(ERROR, LogName) << "the stick at " << medium.path() << " takes no writes any more";
        m_errorCode = ReadOnly;
    }
}

bool BackupRestoreThread::writeRecord(int root, const QByteArray &record)
{
    const QByteArray name = native(StickNameRecord::fileName());
    UniqueFd output;
    if (FileFaults::injected(FileFaults::Step::Create, root, name.constData()) == 0)
        output.reset(::openat(root, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    int error = output.isValid() ? StagedFiles::writeAll(output.get(), record.constData(), record.size()) : errno;
    if (error == 0)
        error = output.close();
    if (error == 0)
        return true;
    errno = error;
    cpf_log("Failed to write the names record %s: %m\n", name.constData());
    m_errorCode = codeFor(error, WriteFailed);
    return false;
}

QStringList BackupRestoreThread::stickNames(const QStringList &files, StickNameRecord *nameRecord) const
{
    // The backup is written into a folder of its own, empty at the start.
    // Names are given in the order of the paths, not of the folders'
    // listings: a backup of the same storage names the same way each time.
    // Its record names this unit: browsed on another unit, the backup's
    // names are none of that unit's entries.
    StickPlan plan(StickPlan::Listing(), StickPlan::Lookup(), StickNameRecord(), StickRecords::unitSerial());
    // The names the unit keeps in a backup's folder (its names record).
    plan.reserve([](const QString &folder, const QString &name) {
        const QString backup = StickRecords::backupFolder();
        return ReservedStickNames::isReserved(folder.isEmpty() ? backup : backup + QLatin1Char('/') + folder, name);
    });
    QList<qsizetype> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&files](qsizetype a, qsizetype b) { return files.at(a) < files.at(b); });
    QStringList names(files.size());
    for (const qsizetype i : std::as_const(order)) {
        const QString relative = files.at(i).mid(m_sourceDir.size() + 1);
        names[i] = plan.place(StickPlan::foldersOf(relative), {files.at(i), QFileInfo(relative).fileName(), relative});
        if (names.at(i).isEmpty())
            CPF_LOG(ERROR, LogName) << "No name on the USB stick is left for " << files.at(i);
    }
    if (nameRecord)
        *nameRecord = plan.record();
    return names;
}

void BackupRestoreThread::settlePreviousRun(int stick, const QString &target, const QString &previous)
{
    const mode_t aside = kindAt(stick, previous);
    if (aside == 0)
        return;
    if (aside != S_IFDIR || kindAt(stick, target) == S_IFDIR) {
        // No backup of an earlier run (a link, say), or one a newer backup
        // has replaced.
        if (const int error = StagedFiles::removeAt(stick, previous))
            CPF_LOG(WARN, LogName) << "could not remove the previous backup " << previousDir() << ": "
                                   << strerror(error);
        return;
    }
    // A whole previous backup set aside by a run that ended before the new
    // one took its name (only ever set aside whole). A link or a file at the
    // target's name is no backup: removed, and the previous one takes the
    // name back.
    StagedFiles::removeAt(stick, target);
    if (::renameat(stick, native(previous).constData(), stick, native(target).constData()) != 0)
        cpf_log("Failed to rename %s to %s: %m\n", qPrintable(previousDir()), qPrintable(m_targetDir));
}

bool BackupRestoreThread::makeRoom(
    int stick, const QString &target, const QString &staging, const QStringList &files, const QByteArray &record)
{
    struct statvfs space {
    };
    if (::fstatvfs(stick, &space) != 0)
        return true; // the copy tells
    const quint64 fragment = quint64(space.f_frsize ? space.f_frsize : space.f_bsize);
    const quint64 available = quint64(space.f_bavail) * fragment;
    // Counted in what the stick allocates: on FAT a whole cluster for each
    // file and each folder, however small.
    const quint64 unit = std::max<quint64>({fragment, quint64(space.f_bsize), 512});
    const quint64 needed = spaceNeeded(files, m_fileSizes, m_sourceDir, unit, quint64(record.size()));
    if (available >= needed || kindAt(stick, target) != S_IFDIR)
        return true;
    if (available + spaceTakenAt(stick, native(target)) < needed) {
        CPF_LOG(ERROR, LogName) << "the stick cannot hold the new backup (" << m_totalBytes << " bytes, " << needed
                                << " in its blocks), not even without the previous one: nothing was changed";
        m_errorCode = TargetFull;
        return false;
    }
    CPF_LOG(WARN, LogName) << "the medium cannot hold two backups: removing the previous one first";
    // Removed in place, a cut or a crash could leave part of it under the
    // name a restore reads. It goes under the staging folder's name first,
    // which no restore reads and every run clears, and that rename is on
    // the medium before a file of it goes.
    if (FileFaults::injected(FileFaults::Step::Rename, stick, native(target).constData())
        || ::renameat(stick, native(target).constData(), stick, native(staging).constData()) != 0) {
        const int error = errno;
        cpf_log("Failed to set the previous backup %s aside: %m\n", qPrintable(m_targetDir));
        m_errorCode = codeFor(error, FileError);
        return false;
    }
    if (FileFaults::injected(FileFaults::Step::FlushMedium, stick) || ::syncfs(stick) != 0) {
        const int error = errno;
        CPF_LOG(ERROR, LogName) << "Failed to flush " << QFileInfo(m_targetDir).absolutePath()
                                << " onto its medium: " << strerror(error);
        // Not removed while the medium may still hold it under its name.
        const bool back = ::renameat(stick, native(staging).constData(), stick, native(target).constData()) == 0;
        m_errorCode = codeFor(error, FileError);
        m_kept = back ? KeptAsBefore : KeptNone;
        return false;
    }
    m_kept = KeptNone;
    if (const int error = StagedFiles::removeAt(stick, staging)) {
        CPF_LOG(ERROR, LogName) << "Failed to remove the previous backup: " << strerror(error);
        m_errorCode = codeFor(error, FileError);
        return false;
    }
    return true;
}

bool BackupRestoreThread::replaceTarget(const MountedFolder &medium, const QString &staging, const QString &target)
{
    // The copy's data on the stick before any name says it is the backup.
    // The two folders trade names in one step where the file system can
    // (FAT since Linux 6.0), so the stick never lacks a "quendal.backup";
    // else the previous one is set aside first. It is removed once the new
    // names are on the stick.
    StagedFiles swap;
    swap.add(medium.fd(), staging, medium.fd(), target, StagedFiles::Folder, QFileInfo(previousDir()).fileName(), true);
    const StagedFiles::Outcome outcome = swap.commit();
    swap.keep();
    if (outcome.ok())
        return true;
    if (outcome.result == StagedFiles::Result::NotDurable || outcome.step != FileFaults::Step::Rename) {
        CPF_LOG(ERROR, LogName) << "Failed to flush " << medium.path()
                                << " onto its medium: " << strerror(outcome.error);
        m_errorCode = codeFor(outcome.error, FileError);
        // Where the previous backup went to make room, nothing is left at
        // the staging name, and the message still says that it went.
        if (outcome.result == StagedFiles::Result::NotDurable && m_kept != KeptNone)
            m_kept = KeptUnflushed;
        return false;
    }
    cpf_log("Failed to put %s in place as %s: %s\n", qPrintable(stagingDir()), qPrintable(m_targetDir),
        strerror(outcome.error));
    m_errorCode = codeFor(outcome.error, FileError);
    if (m_kept == KeptNone || !outcome.hadPrevious)
        m_kept = KeptNewInStaging;
    else
        m_kept = outcome.previousSetAside ? KeptBoth : KeptPrevious;
    return false;
}

bool BackupRestoreThread::copyFiles(
    const QStringList &files, const QStringList &targets, int root, const MountedFolder *medium)
{
    quint64 copied = 0;
    int lastPercent = 0;
    QString openPath;
    UniqueFd open;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &path = files.at(i);
        if (path.isEmpty() || QFileInfo(path).isDir())
            continue;
        if (medium && !medium->isStillThere()) {
            CPF_LOG(ERROR, LogName) << "the medium went away: " << medium->path() << " is no longer the stick";
            m_errorCode = FileError;
            return false;
        }
        const QFileInfo relative(targets.at(i));
        // Files of one folder come together: its descriptor serves them all.
        if (!open.isValid() || openPath != relative.path()) {
            open = MountedFolder::openBelow(root, relative.path(), true);
            openPath = relative.path();
        }
        if (!open.isValid()) {
            const int error = errno;
            cpf_log("Failed to create the folder of %s during backup/restore operations. %s\n", qPrintable(path),
                whyNotMade(root, error).constData());
            m_errorCode = codeFor(error, FileError);
            return false;
        }
        if (!copyFile(path, open.get(), relative.fileName(), copied, lastPercent))
            return false;
    }
    return true;
}

bool BackupRestoreThread::copyFile(
    const QString &source, int folder, const QString &name, quint64 &copied, int &lastPercent)
{
    const UniqueFd input(::open(native(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {
    };
    if (!input.isValid() || ::fstat(input.get(), &info) != 0) {
        cpf_log("Failed to open input file %s during backup/restore operations. %m\n", qPrintable(source));
        m_errorCode = FileError;
        return false;
    }
    UniqueFd output;
    if (FileFaults::injected(FileFaults::Step::Create, folder, native(name).constData()) == 0)
        output.reset(
            ::openat(folder, native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!output.isValid()) {
        const int error = errno;
        cpf_log("Failed to open output file %s during backup/restore operations. %s\n", qPrintable(name),
            whyNotMade(folder, error).constData());
        m_errorCode = codeFor(error, FileError);
        return false;
    }
    FileCopy::Options options;
    options.chunk = FileCopy::chunkFor(qint64(m_totalBytes));
    const quint64 before = copied;
    options.progress = [&](qint64 done) {
        copied = before + quint64(done);
        const int percent = m_totalBytes > 0 ? int(copied * 100 / m_totalBytes) : 0;
        if (percent > lastPercent) {
            lastPercent = percent;
            Q_EMIT progress(percent);
        }
    };
    const FileCopy::Result result = FileCopy::copy(input.get(), 0, info.st_size, output.get(), options);
    if (!result.ok && result.side == FileCopy::Side::Write) {
        errno = result.error;
        cpf_log("Failed to write data : %d vs %d : %m\n", int(result.copied), int(info.st_size));
        m_errorCode = codeFor(result.error, WriteFailed);
        return false;
    }
    if (!result.ok) {
        // Not the end of the file: a copy cut short here would pass for
        // whole.
        errno = result.error ? result.error : EIO;
        cpf_log("Failed to read input file %s during backup/restore operations. %m\n", qPrintable(source));
        m_errorCode = FileError;
        return false;
    }
    if (const int error = output.close()) {
        errno = error;
        cpf_log("Failed to write data : %s : %m\n", qPrintable(name));
        m_errorCode = codeFor(error, WriteFailed);
        return false;
    }
    return true;
}
