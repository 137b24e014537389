#include "WholeFile.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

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
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (!file.setPermissions(permissions))
        why = file.errorString();
    else if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        return false;
    }
    // Renamed away: nothing left for the temporary file to remove.
    file.setAutoRemove(false);
    return true;
}
