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

    // A stick as a person at a desk plugs one, known by its volume label
    // (1 to 11 of A-Z, a-z, 0-9, '_' and '-'): at the first device
    // "/dev/sdX1" whose mount folder "/media/sdX1" is free (missing or
    // empty), as the unit's automounter mounts it, with a volume serial
    // number made from the label. Its files stay under
    // storedFolder(label) while it is out and come back with it. Returns
    // the mount folder; an empty text, with why, when it cannot be plugged.
    QString plugLabelled(const QString &label, QString *why);
    // Pulls the stick plugged as label: listed no more, its files moved to
    // storedFolder(label). False, with why, when none is plugged so.
    bool pullLabelled(const QString &label, QString *why);
    // Where the files of the stick labelled label lie while it is out.
    static QString storedFolder(const QString &label);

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
