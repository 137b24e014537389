#pragma once

#include <QString>
#include <QStringList>

namespace sim {

// The unit's two data partitions for a backup: recording stubs "mount" and
// "umount" under a device root ("/bin/mount", "/bin/umount"). Mounting a
// partition copies its fixture folder into the mount point; unmounting
// empties the mount point again. A partition can be told to fail to mount.
class PartitionSim
{
public:
    explicit PartitionSim(const QString &root);

    bool install();

    // The fixture folder (a host path) whose content mounting device
    // ("/dev/mtdblock7") puts into its mount point; made when missing.
    QString fixture(const QString &device) const;
    // From now on mounting device fails (or works again).
    bool setMountFails(const QString &device, bool fails);

    // Every run of the stubs, each as its argument list.
    QList<QStringList> mountCalls() const;
    QList<QStringList> umountCalls() const;
    // Mount points mounted and not unmounted since (device paths).
    QStringList mounted() const;

    static const char *const kMount;
    static const char *const kUmount;

private:
    QString m_root;
};

} // namespace sim
