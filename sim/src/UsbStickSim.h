#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

// USB sticks as the front end sees them under a device root: the kernel's
// mount table "/proc/self/mounts" and its copy "/etc/mtab", the answer of
// the "blkid" stub (the FAT volumes), and the mount folders under "/media".
// Plugging a stick changes all of them at once, the mount tables last, so a
// watcher of "/proc/self/mounts" finds the rest up to date.
class UsbStickSim
{
public:
    struct Stick {
        QString device; // "/dev/sda1"
        QString label; // empty: no volume label
        QString uuid; // "1234-ABCD"
        QString mountFolder; // empty: detected but not mounted
    };

    explicit UsbStickSim(const QString &root);

    // Mount tables with the root file system only, and the "blkid" stub
    // (at "/sbin/blkid") listing no FAT volume.
    bool install();

    // A FAT stick appears: listed by blkid and, with a mount folder, mounted
    // there (the folder is created under the root).
    bool plug(const Stick &stick);
    // Mounted at "/media/" + the device's name ("/dev/sda1" at "/media/sda1").
    bool plug(const QString &device, const QString &label, const QString &uuid);
    bool unplug(const QString &device);

    QList<Stick> sticks() const { return m_sticks; }
    // Every run of the blkid stub, each as its argument list.
    QList<QStringList> blkidCalls() const;

    static const char *const kBlkid;

private:
    bool write() const;
    bool writeFile(const QString &devicePath, const QByteArray &content) const;

    QString m_root;
    QList<Stick> m_sticks;
};

} // namespace sim
