#include "DeviceFiles.h"

#include "ButtonBar.h"
#include "DeviceRoot.h"
#include "SoftKeyBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

namespace {
QStringList entriesBelow(const QString &devicePath, QDir::Filters kind)
{
    QStringList entries;
    const QString root = host(devicePath);
    QDirIterator it(root, kind | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}
} // namespace

ButtonBar *bar()
{
    return ButtonBar::Instance();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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
    if (!QDir().mkpath(QFileInfo(host(devicePath)).path()))
        return false;
    QFile file(host(devicePath));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readDeviceFile(const QString &devicePath)
{
    QFile file(host(devicePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesBelow(const QString &devicePath)
{
    return entriesBelow(devicePath, QDir::Files);
}

QStringList foldersBelow(const QString &devicePath)
{
    return entriesBelow(devicePath, QDir::Dirs);
}
