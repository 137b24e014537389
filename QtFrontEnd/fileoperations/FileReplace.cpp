/*
 * Turns whole paths into an open folder descriptor plus a bare file name, and hands the work to
 * StagedFiles and FileCopy. A rewrite takes a descriptor from createTemporary, fills it through
 * writeAll or copyRange, closes it, and ends with commit or discard on the name from
 * temporaryPath. Nothing is remembered between these calls: the temporary is found again by its
 * name alone, so two rewrites of one path would share it.
 */
#include "FileReplace.h"

#include "FileCopy.h"
#include "FileFaults.h"
#include "StagedFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplace {

namespace {
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

UniqueFd openFolderOf(const QString &path)
{
    return StagedFiles::openFolder(QFileInfo(path).path());
}
} // namespace

QString temporaryPath(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + StagedFiles::temporaryName(info.fileName());
}

int createTemporary(const QString &path, int sourceFd)
{
    const UniqueFd folder = openFolderOf(path);
    if (!folder.isValid())
        return -1;
    struct stat source {
    };
    mode_t mode = 0644;
    // Keeps the permission, set-id and sticky bits and drops the file type: 0100664 gives 0664.
    // With no source, or one that cannot be read, 0644 stays.
    if (sourceFd >= 0 && ::fstat(sourceFd, &source) == 0)
        mode = source.st_mode & 07777;
    // Owner-only until the fchmod below sets the final mode.
    const int fd = StagedFiles::createTemporary(folder.get(), QFileInfo(path).fileName(), 0600);
    if (fd >= 0)
        ::fchmod(fd, mode); // the umask must not narrow what the original allowed
    return fd;
}

bool writeAll(int fd, const char *data, qint64 length)
{
    return StagedFiles::writeAll(fd, data, length) == 0;
}

bool copyRange(int from, qint64 offset, qint64 length, int to)
{
    FileCopy::Options options;
    // 8 MiB a block.
    options.chunk = 8 << 20;
    options.startWriteBack = true;
    return FileCopy::copy(from, offset, length, to, options).ok;
}

Commit commit(const QString &temporary, const QString &path)
{
    const UniqueFd from = openFolderOf(temporary);
    const UniqueFd to = openFolderOf(path);
    if (!from.isValid() || !to.isValid()) {
        discard(temporary);
        return Commit::NotReplaced;
    }
    struct stat info {
    };
    // A link to a folder does not count as a folder, and a failed look-up is staged as a file.
    const bool folder =
        ::fstatat(from.get(), native(QFileInfo(temporary).fileName()).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(info.st_mode);
    StagedFiles staged;
    staged.add(from.get(), QFileInfo(temporary).fileName(), to.get(), QFileInfo(path).fileName(),
        folder ? StagedFiles::Folder : StagedFiles::AnySize);
    const StagedFiles::Outcome outcome = staged.commit();
    errno = outcome.error;
    switch (outcome.result) {
    case StagedFiles::Result::Committed: return Commit::Done;
    case StagedFiles::Result::NotDurable: return Commit::NotDurable;
    case StagedFiles::Result::NotCommitted: break;
    }
    staged.discard();
    // Set again, since the clean-up in discard may have changed errno and callers should see why
    // the commit failed.
    errno = outcome.error;
    return Commit::NotReplaced;
}

void discard(const QString &temporary)
{
    const UniqueFd folder = openFolderOf(temporary);
    if (folder.isValid())
        StagedFiles::removeAt(folder.get(), QFileInfo(temporary).fileName());
}

} // namespace FileReplace
