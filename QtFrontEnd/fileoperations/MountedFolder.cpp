#include "MountedFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

MountedFolder::MountedFolder(const QString &path) : m_path(path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
        m_valid = true;
    }
}

bool MountedFolder::isStillThere() const
{
    const MountedFolder now(m_path);
    return m_valid && now.m_valid && now.m_device == m_device && now.m_inode == m_inode;
}

bool MountedFolder::makePathBelow(const QString &relative) const
{
    if (!m_valid) {
        errno = ENOENT;
        return false;
    }
    QString folder = m_path;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            errno = EINVAL;
            return false;
        }
        folder += QLatin1Char('/') + part;
        // mkdir fails with ENOENT when the level above is gone: the folder
        // that went away is not made again.
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

int MountedFolder::flush(int (*sync)(int fd)) const
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info {
    };
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!m_valid || info.st_dev != m_device || info.st_ino != m_inode)
        error = ENODEV;
    else if ((sync ? sync : &::syncfs)(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}
