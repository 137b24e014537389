#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    return writeWholeFile(path, bytes,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, reason);
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions, QString *reason)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    QString why;
    if (!file.open())
        why = file.errorString();
    else if (file.write(bytes) != bytes.size() || !file.flush())
        why = file.errorString();
    else if (::fsync(file.handle()) != 0)
        why = systemError();
    else if (!file.setPermissions(permissions))
        why = file.errorString();
    else if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        why = systemError();
    else
        // Renamed away: nothing left for the temporary file to remove.
        file.setAutoRemove(false);
    // The new name lasts through a cut power only once the folder is synced.
    if (why.isEmpty())
        syncFolderOf(path, &why);
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}

bool syncFolderOf(const QString &path, QString *reason)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QString why;
    if (fd < 0) {
        why = QStringLiteral("cannot open the folder %1: %2").arg(QFile::decodeName(folder), systemError());
    } else {
        if (::fsync(fd) != 0)
            why = QStringLiteral("cannot sync the folder %1: %2").arg(QFile::decodeName(folder), systemError());
        ::close(fd);
    }
    if (why.isEmpty())
        return true;
    if (reason)
        *reason = why;
    return false;
}
