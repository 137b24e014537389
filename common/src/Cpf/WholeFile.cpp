/*
 * Writes a byte array to a path so that the name changes only once the content is complete. The
 * bytes go into a temporary beside the target, which gets its permissions, is closed and is then
 * handed to a StagedFiles commit that renames it into place. The first step that fails skips the
 * rest and leaves a text in one string, which decides both the cleanup and the result.
 */
#include "WholeFile.h"

#include "StagedFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Builds the mode bit by bit from the table; bits without a row, such as Qt's user bits, are
// ignored. Read and write for the owner with read for group and others gives 0644.
mode_t modeOf(QFileDevice::Permissions permissions)
{
    // Qt's owner bits stand for the file's owner, its user bits for the
    // process's user: the mode takes the owner's.
    static const struct {
        QFileDevice::Permission permission;
        mode_t bit;
    } kBits[] = {{QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR}, {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP},
        {QFileDevice::ExeGroup, S_IXGRP}, {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH}};
    mode_t mode = 0;
    for (const auto &bit : kBits) {
        if (permissions.testFlag(bit.permission))
            mode |= bit.bit;
    }
    return mode;
}

// Gives only the start of a message: the caller adds the path and the system's error text. Both
// data flushes share one wording.
QString stepText(FileFaults::Step step)
{
    switch (step) {
    case FileFaults::Step::Check: return QStringLiteral("cannot check the new file");
    case FileFaults::Step::FlushFile:
    case FileFaults::Step::FlushMedium: return QStringLiteral("cannot sync the new file");
    case FileFaults::Step::Rename: return QStringLiteral("cannot rename the new file");
    case FileFaults::Step::FlushFolder: return QStringLiteral("cannot sync the folder");
    default: return QStringLiteral("cannot replace");
    }
}
} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    // These permissions come out as mode 0644.
    return writeWholeFile(path, bytes,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, reason);
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions, QString *reason)
{
    // Splits the path into the folder to open and the name inside it, since the calls below work
    // relative to a folder descriptor.
    const QFileInfo info(path);
    QString why;
    const UniqueFd folder = StagedFiles::openFolder(info.path());
    StagedFiles staged;
    if (!folder.isValid()) {
        why = QStringLiteral("cannot open the folder %1: %2").arg(info.path(), systemError(errno));
    } else {
        // Owner only until the permissions are set: the file never lies
        // under any name with wider ones than asked for.
        UniqueFd file(StagedFiles::createTemporary(folder.get(), info.fileName(), 0600));
        if (!file.isValid()) {
            why = QStringLiteral("cannot create a file beside %1: %2").arg(path, systemError(errno));
        } else if (const int error = StagedFiles::writeAll(file.get(), bytes.constData(), bytes.size())) {
            // writeAll() hands back its error as a value, so that is used here and not errno.
            why = QStringLiteral("cannot write %1: %2").arg(path, systemError(error));
        } else if (::fchmod(file.get(), modeOf(permissions)) != 0) {
            // fchmod() sets the mode exactly, whereas a mode given at creation would be narrowed
            // by the process's umask.
            why = QStringLiteral("cannot write %1: %2").arg(path, systemError(errno));
        } else if (const int error = file.close()) {
            // Closing before the commit lets a write error reported only at the close stop the
            // rename.
            why = QStringLiteral("cannot write %1: %2").arg(path, systemError(error));
        } else {
            // The expected size goes along, so the commit refuses a temporary whose length differs
            // from the bytes given.
            staged.add(folder.get(), info.fileName(), bytes.size());
            const StagedFiles::Outcome outcome = staged.commit();
            if (!outcome.ok())
                why = QStringLiteral("%1 %2: %3").arg(stepText(outcome.step), path, systemError(outcome.error));
        }
    }
    if (why.isEmpty())
        return true;
    // A temporary that was written but not committed goes with staged; one
    // that was only created goes here.
    if (folder.isValid())
        StagedFiles::removeAt(folder.get(), StagedFiles::temporaryName(info.fileName()));
    // The reason is set only on failure; after a success the caller's string keeps what it held.
    if (reason)
        *reason = why;
    return false;
}
