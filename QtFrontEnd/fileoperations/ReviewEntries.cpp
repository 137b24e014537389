/*
 * Deletes or renames one entry, by a route chosen from its path. A stick that holds the path is
 * asked first, a USB path without one is refused, and what remains goes through DeviceRoot::path
 * to the file system. The refusal must stay between the two.
 */
#include "ReviewEntries.h"

#include "DeviceRoot.h"
#include "DriveInfo.h"
#include "UsbStick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace ReviewEntries {

bool remove(const QString &path, const QString &root)
{
    const QString clean = QDir::cleanPath(path);
    const QString base = QDir::cleanPath(root);
    // The added slash keeps "/data/ab" out of root "/data/a"; cleaning first does so for
    // "/data/a/../b".
    if (base.isEmpty() || !clean.startsWith(base + QLatin1Char('/')) || clean.size() <= base.size() + 1)
        return false;
    if (const UsbStick stick = UsbStick::holding(clean); stick.isValid())
        return stick.remove(clean) == 0;
    if (isUsb(clean))
        return false;
    const QString resolved = DeviceRoot::path(clean);
    const QFileInfo info(resolved);
    // isDir() follows links, so a link to a folder needs the second test: QFile::remove takes only
    // the link.
    return info.isDir() && !info.isSymLink() ? QDir(resolved).removeRecursively() : QFile::remove(resolved);
}

Renamed rename(const QString &folder, const QString &name, const QString &newName, QString *taken)
{
    *taken = newName;
    if (const UsbStick stick = UsbStick::holding(folder); stick.isValid()) {
        switch (stick.rename(folder, name, newName, taken)) {
        case 0: return Renamed::Done;
        case EEXIST: return Renamed::NameTaken;
        case EPERM: return Renamed::Reserved;
        default: return Renamed::Failed;
        }
    }
    if (isUsb(QDir::cleanPath(folder)))
        return Renamed::Failed;
    const QString from = DeviceRoot::path(folder + QLatin1Char('/') + name);
    const QString to = DeviceRoot::path(folder + QLatin1Char('/') + newName);
    // An existing name is never silently replaced.
    if (QFileInfo::exists(to))
        return Renamed::NameTaken;
    return QDir().rename(from, to) ? Renamed::Done : Renamed::Failed;
}

} // namespace ReviewEntries
