#include "UsbStickSim.h"

#include "RootFile_p.h"

#include "StubTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sim {

const char *const UsbStickSim::kBlkid = "/sbin/blkid";

namespace {
const QByteArray kRootMount = "/dev/mmcblk0p2 / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw,relatime 0 0\n"
                              "tmpfs /tmp tmpfs rw,relatime 0 0\n";

// Blanks, tabs, line ends and backslashes in mount-table fields are written
// as octal escapes, as the kernel does.
QByteArray escaped(const QString &field)
{
    QByteArray out;
    for (char c : field.toUtf8()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}
} // namespace

UsbStickSim::UsbStickSim(const QString &root) : m_root(root)
{
}

bool UsbStickSim::writeFile(const QString &devicePath, const QByteArray &content) const
{
    // Rewritten in place, so that a file watcher keeps watching it.
    return writeRootFile(m_root + devicePath, content);
}

bool UsbStickSim::write() const
{
    QByteArray blkid;
    QByteArray mounts = kRootMount;
    for (const Stick &stick : m_sticks) {
        blkid += stick.device.toUtf8() + ':';
        if (!stick.label.isEmpty())
            blkid += " LABEL=\"" + stick.label.toUtf8() + '"';
        blkid += " UUID=\"" + stick.uuid.toUtf8() + "\" TYPE=\"vfat\"\n";
        if (!stick.mountFolder.isEmpty())
            mounts += escaped(stick.device) + ' ' + escaped(stick.mountFolder)
                + " vfat rw,relatime,fmask=0022,dmask=0022,codepage=437,iocharset=iso8859-1 0 0\n";
    }
    return StubTool::install(m_root, QLatin1String(kBlkid), blkid) && writeFile(QStringLiteral("/etc/mtab"), mounts)
        && writeFile(QStringLiteral("/proc/self/mounts"), mounts);
}

bool UsbStickSim::install()
{
    m_sticks.clear();
    return write();
}

bool UsbStickSim::plug(const Stick &stick)
{
    for (const Stick &s : std::as_const(m_sticks)) {
        if (s.device == stick.device)
            return false;
    }
    if (!stick.mountFolder.isEmpty() && !QDir().mkpath(m_root + stick.mountFolder))
        return false;
    m_sticks.append(stick);
    return write();
}

bool UsbStickSim::plug(const QString &device, const QString &label, const QString &uuid)
{
    return plug(Stick{device, label, uuid, QStringLiteral("/media/") + QFileInfo(device).fileName()});
}

bool UsbStickSim::unplug(const QString &device)
{
    for (qsizetype i = 0; i < m_sticks.size(); ++i) {
        if (m_sticks.at(i).device != device)
            continue;
        const QString folder = m_sticks.at(i).mountFolder;
        m_sticks.removeAt(i);
        const bool ok = write();
        if (!folder.isEmpty())
            QDir(m_root + folder).removeRecursively();
        return ok;
    }
    return false;
}

QList<QStringList> UsbStickSim::blkidCalls() const
{
    return StubTool::calls(m_root, QLatin1String(kBlkid));
}

} // namespace sim
