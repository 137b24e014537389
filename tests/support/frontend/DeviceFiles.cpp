/*
 * Finds soft keys by name, and reads, writes and lists files by device path, each path going
 * through host() to its place under the device root.
 */
#include "DeviceFiles.h"

#include "DeviceRoot.h"
#include "FolderListing.h"
#include "SoftKeyBar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int slotOf(SoftKeyBar *handler, const QString &name)
{
    for (int i = 0; i < handler->count(); ++i)
        if (handler->getButtonName(i) == name)
            return i;
    return -1;
}

QString host(const QString &devicePath)
{
    return DeviceRoot::path(devicePath);
}

bool writeDeviceFile(const QString &devicePath, const QByteArray &content)
{
    // The parent folder must exist first: opening a file for writing does not make it.
    if (!QDir().mkpath(QFileInfo(host(devicePath)).path()))
        return false;
    QFile file(host(devicePath));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readDeviceFile(const QString &devicePath)
{
    QFile file(host(devicePath));
    // The marker keeps an unreadable file apart from an empty one, which gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesBelow(const QString &devicePath)
{
    return entriesBelow(host(devicePath), QDir::Files | QDir::Hidden);
}

QStringList foldersBelow(const QString &devicePath)
{
    return entriesBelow(host(devicePath), QDir::Dirs | QDir::Hidden);
}
