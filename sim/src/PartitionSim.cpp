/*
 * Writes shell stubs for mount and umount under a device root and shares state with them through
 * files in ".partitions": a fixture folder and an optional ".fail" marker per device name, and the
 * "mounted" list. The stubs look at these files on each run, so a fixture or failure set after
 * install() counts from the next mount on. The queries read the list and the recorded calls back
 * from disk, as the object itself holds only the root.
 */
#include "PartitionSim.h"

#include "StubTool.h"

#include <QDir>
#include <QFile>

namespace sim {

const char *const PartitionSim::kMount = "/bin/mount";
const char *const PartitionSim::kUmount = "/bin/umount";

namespace {
QString stateFolder(const QString &root)
{
    return root + QStringLiteral("/.partitions");
}

QString deviceName(const QString &device)
{
    return device.section(QLatin1Char('/'), -1);
}
} // namespace

PartitionSim::PartitionSim(const QString &root) : m_root(root)
{
}

bool PartitionSim::install()
{
    // The mount loop shifts each argument through point into dev, so "-t ext4 /dev/mtdblock7 /mnt"
    // ends with dev "/dev/mtdblock7", point "/mnt" and name "mtdblock7".
    const QByteArray root = QFile::encodeName(m_root);
    const QByteArray state = QFile::encodeName(stateFolder(m_root));
    // The last two arguments are the device and the mount point (device
    // paths); a "-t type" before them is accepted.
    const QByteArray mount = "root='" + root + "'\nstate='" + state
        + "'\n"
          "for a in \"$@\"; do dev=\"$point\"; point=\"$a\"; done\n"
          "name=\"${dev##*/}\"\n"
          "if [ -e \"$state/$name.fail\" ]; then echo \"mount: $dev: can't read superblock\" >&2; exit 32; fi\n"
          "[ -d \"$root$point\" ] || { echo \"mount: $point: mount point does not exist\" >&2; exit 32; }\n"
          "mkdir -p \"$state/$name\"\n"
          "cp -a \"$state/$name/.\" \"$root$point/\" || exit 32\n"
          "printf '%s\\n' \"$point\" >> \"$state/mounted\"\n";
    // grep -xF matches whole lines literally, so "/mnt/a" does not match "/mnt/ab". Only the
    // content goes, since the next mount needs the folder itself. The ";" before mv matters: grep
    // -v exits with 1 when no line is left.
    const QByteArray umount = "root='" + root + "'\nstate='" + state
        + "'\n"
          "for a in \"$@\"; do point=\"$a\"; done\n"
          "if ! grep -qxF \"$point\" \"$state/mounted\" 2>/dev/null; then echo \"umount: $point: not mounted\" >&2; exit 32; fi\n"
          "find \"$root$point\" -mindepth 1 -maxdepth 1 -exec rm -rf {} +\n"
          "grep -vxF \"$point\" \"$state/mounted\" > \"$state/mounted.new\"; mv \"$state/mounted.new\" \"$state/mounted\"\n";
    return QDir().mkpath(stateFolder(m_root)) && StubTool::installScript(m_root, QString::fromLatin1(kMount), mount)
        && StubTool::installScript(m_root, QString::fromLatin1(kUmount), umount);
}

QString PartitionSim::fixture(const QString &device) const
{
    const QString folder = stateFolder(m_root) + QLatin1Char('/') + deviceName(device);
    QDir().mkpath(folder);
    return folder;
}

bool PartitionSim::setMountFails(const QString &device, bool fails)
{
    // Only the marker's existence counts, so an empty file is enough, and clearing one that is not
    // there succeeds.
    const QString marker = stateFolder(m_root) + QLatin1Char('/') + deviceName(device) + QStringLiteral(".fail");
    if (!fails)
        return !QFile::exists(marker) || QFile::remove(marker);
    QFile file(marker);
    return file.open(QIODevice::WriteOnly);
}

QList<QStringList> PartitionSim::mountCalls() const
{
    return StubTool::calls(m_root, QString::fromLatin1(kMount));
}

QList<QStringList> PartitionSim::umountCalls() const
{
    return StubTool::calls(m_root, QString::fromLatin1(kUmount));
}

QStringList PartitionSim::mounted() const
{
    QFile file(stateFolder(m_root) + QStringLiteral("/mounted"));
    // The first successful mount creates the list; until then nothing is mounted.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace sim
