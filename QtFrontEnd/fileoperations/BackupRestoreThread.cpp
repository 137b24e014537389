#include "BackupRestoreThread.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "MountedFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const LogName = "BackupRestoreThread";

std::atomic<BackupRestoreThread::WriteFunction> s_write{&::write};

bool removeFolder(const QString &folder)
{
    return QDir(folder).removeRecursively();
}

std::atomic<BackupRestoreThread::RenameFunction> s_rename{&::rename};
std::atomic<BackupRestoreThread::RemoveFunction> s_remove{&removeFolder};

int renamePath(const QString &from, const QString &to)
{
    return s_rename.load()(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

bool removeTree(const QString &folder)
{
    return s_remove.load()(folder);
}

// Closes a descriptor when the copy of one file ends, however it ends.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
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

void BackupRestoreThread::setWriteFunction(WriteFunction write)
{
    s_write = write ? write : &::write;
}

void BackupRestoreThread::setRenameFunction(RenameFunction rename)
{
    s_rename = rename ? rename : &::rename;
}

void BackupRestoreThread::setRemoveFunction(RemoveFunction remove)
{
    s_remove = remove ? remove : &removeFolder;
}

void BackupRestoreThread::setData(const QString &source, const QString &target, bool backup)
{
    m_sourceDir = QDir(source).absolutePath();
    m_targetDir = target;
    m_backup = backup;
}

QString BackupRestoreThread::stagingDir() const
{
    return withoutTrailingSlash(m_targetDir) + QStringLiteral(".incomplete");
}

QString BackupRestoreThread::previousDir() const
{
    return withoutTrailingSlash(m_targetDir) + QStringLiteral(".previous");
}

bool BackupRestoreThread::exitSuccessful(QString &message) const
{
    switch (m_errorCode) {
    case TargetFull:
        message = QStringLiteral("Backup/Restore files failed. Destination device ran out of space.");
        break;
    case FileError: message = QStringLiteral("A file system error occurred during the copy. Please try again."); break;
    default: return true;
    }
    const QString staging = QFileInfo(stagingDir()).fileName();
    const QString previous = QFileInfo(previousDir()).fileName();
    switch (m_kept) {
    case KeptAsBefore: break;
    case KeptPrevious: message += QStringLiteral("\nThe previous backup was kept."); break;
    case KeptNewInStaging: message += QStringLiteral("\nThe new backup is in \"%1\".").arg(staging); break;
    case KeptBoth:
        message += QStringLiteral("\nThe new backup is in \"%1\", the previous one in \"%2\".").arg(staging, previous);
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
        m_totalBytes += quint64(info.size());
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
            m_totalBytes += quint64(entry.size());
        }
    }
}

void BackupRestoreThread::run()
{
    m_errorCode = NoError;
    m_kept = KeptAsBefore;
    m_totalBytes = 0;
    QStringList files;
    buildFileList(files, m_sourceDir);

    m_copyEnded.invalidate();
    if (m_backup) {
        backup(files);
    } else {
        const QString target = withoutTrailingSlash(m_targetDir);
        QDir().mkpath(target);
        copyFiles(files, MountedFolder(target));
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
    const QString target = withoutTrailingSlash(m_targetDir);
    const QString staging = stagingDir();
    const QString previous = previousDir();
    // The stick's mount folder: the automounter's to make and remove.
    const MountedFolder medium(QFileInfo(target).absolutePath());
    if (!medium.isValid()) {
        CPF_LOG(ERROR, LogName) << "the folder of the backup " << medium.path() << " is gone";
        m_errorCode = FileError;
        return;
    }
    settlePreviousRun(target, previous);
    // What an earlier run left half-written.
    removeTree(staging);
    const QStorageInfo space(medium.path());
    if (QFileInfo::exists(target) && space.isValid() && quint64(space.bytesAvailable()) < m_totalBytes) {
        CPF_LOG(WARN, LogName) << "the medium cannot hold two backups: removing the previous one first";
        removeTree(target);
    }
    if (::mkdir(QFile::encodeName(staging).constData(), 0777) != 0) {
        cpf_log("Failed to create %s: %m\n", qPrintable(staging));
        m_errorCode = FileError;
        return;
    }
    const MountedFolder root(staging);
    bool copied = root.isValid() && root.device() == medium.device();
    if (!copied) {
        CPF_LOG(ERROR, LogName) << staging << " is not on the medium of " << medium.path();
        m_errorCode = FileError;
    }
    copied = copied && copyFiles(files, root);
    endCopy();
    if (copied && !root.isStillThere()) {
        CPF_LOG(ERROR, LogName) << "the medium went away: " << staging << " is gone";
        m_errorCode = FileError;
        copied = false;
    }
    if (copied)
        copied = replaceTarget(medium, staging, target);
    // A partial copy is no backup: the stick keeps the previous one.
    if (!copied && m_kept != KeptBoth && m_kept != KeptNewInStaging)
        removeTree(staging);
}

void BackupRestoreThread::settlePreviousRun(const QString &target, const QString &previous)
{
    if (!QFileInfo::exists(previous))
        return;
    if (QFileInfo::exists(target)) {
        if (!removeTree(previous))
            CPF_LOG(WARN, LogName) << "could not remove the previous backup " << previous;
    } else if (renamePath(previous, target) != 0) {
        cpf_log("Failed to rename %s to %s: %m\n", qPrintable(previous), qPrintable(target));
    }
}

void BackupRestoreThread::setFlushError(int error, const QString &folder)
{
    CPF_LOG(ERROR, LogName) << "Failed to flush " << folder << " onto its medium: " << strerror(error);
    m_errorCode = error == ENOSPC || error == EDQUOT ? TargetFull : FileError;
}

bool BackupRestoreThread::replaceTarget(const MountedFolder &medium, const QString &staging, const QString &target)
{
    // The copy's data on the stick before any name says it is the backup.
    if (const int error = medium.flush()) {
        setFlushError(error, medium.path());
        return false;
    }
    const QString previous = previousDir();
    const bool hadPrevious = QFileInfo::exists(target);
    if (hadPrevious && renamePath(target, previous) != 0) {
        cpf_log("Failed to rename %s to %s: %m\n", qPrintable(target), qPrintable(previous));
        m_errorCode = FileError;
        m_kept = KeptPrevious;
        return false;
    }
    if (renamePath(staging, target) != 0) {
        cpf_log("Failed to rename %s to %s: %m\n", qPrintable(staging), qPrintable(target));
        m_errorCode = FileError;
        if (!hadPrevious) {
            m_kept = KeptNewInStaging;
        } else if (renamePath(previous, target) == 0) {
            m_kept = KeptPrevious;
        } else {
            cpf_log("Failed to rename %s to %s: %m\n", qPrintable(previous), qPrintable(target));
            m_kept = KeptBoth;
        }
        return false;
    }
    // The new names on the stick before the previous copy goes.
    if (const int error = medium.flush()) {
        setFlushError(error, medium.path());
        return false;
    }
    // The new backup is complete under its name; what is left of the
    // previous one goes with the next run.
    if (hadPrevious && !removeTree(previous))
        CPF_LOG(WARN, LogName) << "could not remove the previous backup " << previous;
    return true;
}

bool BackupRestoreThread::copyFiles(const QStringList &files, const MountedFolder &root)
{
    quint64 copied = 0;
    int lastPercent = 0;
    for (const QString &path : files) {
        if (path.isEmpty() || QFileInfo(path).isDir())
            continue;
        if (!root.isStillThere()) {
            CPF_LOG(ERROR, LogName) << "the medium went away: " << root.path() << " is gone";
            m_errorCode = FileError;
            return false;
        }
        const QString relative = path.mid(m_sourceDir.size());
        const QString target = root.path() + QLatin1Char('/') + relative;
        if (!root.makePathBelow(QFileInfo(relative).path())) {
            cpf_log("Failed to create the folder of %s during backup/restore operations. %m\n", qPrintable(target));
            m_errorCode = FileError;
            return false;
        }
        if (!copyFile(path, target, copied, lastPercent))
            return false;
    }
    return true;
}

bool BackupRestoreThread::copyFile(const QString &source, const QString &target, quint64 &copied, int &lastPercent)
{
    Descriptor input;
    input.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (input.fd < 0) {
        cpf_log("Failed to open input file %s during backup/restore operations. %m\n", qPrintable(source));
        m_errorCode = FileError;
        return false;
    }
    Descriptor output;
    output.fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output.fd < 0) {
        cpf_log("Failed to open output file %s during backup/restore operations. %m\n", qPrintable(target));
        m_errorCode = FileError;
        return false;
    }
    // On the heap: a buffer in the thread's own static storage would be
    // reserved, and zeroed, in every thread of the process.
    static thread_local QByteArray block(int(kBlockSize), Qt::Uninitialized);
    char *const buffer = block.data();
    const WriteFunction write = s_write.load();
    // The kernel copies without passing the bytes through this process where
    // both ends allow it (and the block write is the system's own). Any
    // failure there hands over to the plain loop, at the same offsets, which
    // tells a failed read from a failed write.
    bool kernelCopy = write == &::write;
    // Each call is a round trip through the kernel's pipe machinery, so the
    // kernel gets as much as a percent of the run at a time (whole files,
    // for a tree of small ones); never so much that a progress step is
    // skipped.
    const size_t kernelChunk = size_t(qMax(quint64(kBlockSize), m_totalBytes / 100));
    for (;;) {
        ssize_t got = -1;
        if (kernelCopy) {
            got = ::copy_file_range(input.fd, nullptr, output.fd, nullptr, kernelChunk, 0);
            if (got < 0 && errno != EINTR)
                kernelCopy = false;
        }
        if (!kernelCopy)
            got = ::read(input.fd, buffer, size_t(kBlockSize));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Not the end of the file: a copy cut short here would pass for
            // whole.
            cpf_log("Failed to read input file %s during backup/restore operations. %m\n", qPrintable(source));
            m_errorCode = FileError;
            return false;
        }
        if (got == 0)
            break;
        ssize_t written = kernelCopy ? got : 0;
        while (written < got) {
            const ssize_t n = write(output.fd, buffer + written, size_t(got - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                cpf_log("Failed to write data : %d vs %d : %m\n", int(written), int(got));
                m_errorCode = TargetFull;
                return false;
            }
            written += n;
        }
        copied += quint64(got);
        if (m_totalBytes > 0) {
            const int percent = int(copied * 100 / m_totalBytes);
            if (percent > lastPercent) {
                lastPercent = percent;
                Q_EMIT progress(percent);
            }
        }
    }
    if (::close(output.fd) != 0) {
        const int error = errno;
        output.fd = -1;
        cpf_log("Failed to write data : %s : %m\n", qPrintable(target));
        m_errorCode = error == ENOSPC || error == EDQUOT ? TargetFull : FileError;
        return false;
    }
    output.fd = -1;
    return true;
}
