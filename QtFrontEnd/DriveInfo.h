#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One FAT-formatted USB drive as a drive scan found it.
struct DriveInfo {
    // The block device as "blkid" prints it ("/dev/sda1").
    QString device;
    QString uuid;
    // Where the device is mounted; empty when it is not.
    QString mountPoint;
    // What the user sees: "USB" and the volume label, or "USB:Unnamed";
    // unique within one scan ("USB:Unnamed2").
    QString name;
    int port = 0;

    // The drives of the lines "blkid" printed, in order, each with the mount
    // folder mountPointOf gives for its device.
    static QList<DriveInfo> fromBlkid(
        const QByteArray &output, const std::function<QString(const QString &)> &mountPointOf);
};

// The folder where device is mounted, from the mount table "/etc/mtab" (the
// device must match the table's first field exactly); empty when it is not
// mounted.
QString mountPoint(QString device);
// The same lookup in the text of a mount table.
QString mountPointIn(const QByteArray &table, const QString &device);
// Whether path lies on a USB drive (starts with "/media/").
bool isUsb(QString const &path);
