#pragma once

#include "Catchup.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class SoftKeyBar;

// Small helpers of the widget tests: key slots by name, and files under the
// test's device root by device path.

// The slot of handler's key named name, or -1.
int slotOf(SoftKeyBar *handler, const QString &name);

// The host path of a device path under the device root.
QString host(const QString &devicePath);
// Writes content as the whole file (folders made as needed).
bool writeDeviceFile(const QString &devicePath, const QByteArray &content);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray readDeviceFile(const QString &devicePath);
// Every file (hidden ones too) or every folder below a device folder,
// relative to it, sorted.
QStringList filesBelow(const QString &devicePath);
QStringList foldersBelow(const QString &devicePath);
