/*
 * Keeps a list of plugged sticks in memory and regenerates the files that describe them from that
 * list. Each change edits m_sticks first and then calls write(), which rebuilds the blkid answer
 * and both mount tables whole. The labelled calls also move a stick's files between its mount
 * folder and a storage folder, so they survive a pull, while unplug() deletes them.
 */
#include "UsbStickSim.h"

#include "RootFile_p.h"

#include "StubTool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace sim {

const char *const UsbStickSim::kBlkid = "/sbin/blkid";

namespace {
// These lines open both mount tables, whichever sticks are plugged.
const QByteArray kRootMount = "/dev/mmcblk0p2 / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw,relatime 0 0\n"
                              "tmpfs /tmp tmpfs rw,relatime 0 0\n";

// Blanks, tabs, line ends and backslashes in mount-table fields are written
// as octal escapes, as the kernel does.
QByteArray escaped(const QString &field)
{
    QByteArray out;
    for (char c : field.toUtf8()) {
        // A blank is byte 32, octal 40, and becomes \040; a tab is 9, octal 11, and becomes \011.
        // Without this a blank in a folder name would split the field in two for a reader of the
        // table.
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
        // A stick without a label gets no LABEL field at all. With the label DATA the line reads:
        // /dev/sda1: LABEL="DATA" UUID="1234-ABCD" TYPE="vfat".
        if (!stick.label.isEmpty())
            blkid += " LABEL=\"" + stick.label.toUtf8() + '"';
        blkid += " UUID=\"" + stick.uuid.toUtf8() + "\" TYPE=\"vfat\"\n";
        // A stick without a mount folder is listed by blkid only.
        if (!stick.mountFolder.isEmpty())
            mounts += escaped(stick.device) + ' ' + escaped(stick.mountFolder)
                + " vfat rw,relatime,fmask=0022,dmask=0022,codepage=437,iocharset=iso8859-1 0 0\n";
    }
    // The chain fixes the order of writing, and a step that fails leaves the files after it
    // untouched.
    return StubTool::install(m_root, QLatin1String(kBlkid), blkid) && writeFile(QStringLiteral("/etc/mtab"), mounts)
        && writeFile(QStringLiteral("/proc/self/mounts"), mounts);
}

bool UsbStickSim::install()
{
    // Only the list is forgotten here; mount folders already under the root stay on disk.
    m_sticks.clear();
    return write();
}

bool UsbStickSim::plug(const Stick &stick)
{
    // The device path identifies a stick, so a second one on the same device is refused before
    // anything changes.
    for (const Stick &s : std::as_const(m_sticks)) {
        if (s.device == stick.device)
            return false;
    }
    // The folder exists before the tables name it, so a reader that follows a new entry finds it.
    if (!stick.mountFolder.isEmpty() && !QDir().mkpath(m_root + stick.mountFolder))
        return false;
    m_sticks.append(stick);
    return write();
}

bool UsbStickSim::plug(const QString &device, const QString &label, const QString &uuid)
{
    // The last part of the device path names the folder: /dev/sdb1 is mounted at /media/sdb1.
    return plug(Stick{device, label, uuid, QStringLiteral("/media/") + QFileInfo(device).fileName()});
}

bool UsbStickSim::unplug(const QString &device)
{
    for (qsizetype i = 0; i < m_sticks.size(); ++i) {
        if (m_sticks.at(i).device != device)
            continue;
        // Copied out because the entry is gone after removeAt().
        const QString folder = m_sticks.at(i).mountFolder;
        m_sticks.removeAt(i);
        // The tables drop the stick before its folder is deleted, so they do not list a mount
        // whose files are already gone.
        const bool ok = write();
        if (!folder.isEmpty())
            QDir(m_root + folder).removeRecursively();
        return ok;
    }
    return false;
}

QString UsbStickSim::storedFolder(const QString &label)
{
    return QStringLiteral("/var/lib/stick-standin/") + label;
}

QString UsbStickSim::plugLabelled(const QString &label, QString *why)
{
    // The label also names the folder that keeps the stick's files: nothing
    // in it may lead out of that folder.
    static const QRegularExpression fatLabel(QStringLiteral("^[A-Za-z0-9_-]{1,11}$"));
    if (!fatLabel.match(label).hasMatch()) {
        *why = QStringLiteral("a stick's label is 1 to 11 of A-Z, a-z, 0-9, _ and -");
        return {};
    }
    // Devices of sticks plugged by any of the calls count as taken, even when a stick has no mount
    // folder or an empty one.
    QStringList taken;
    for (const Stick &stick : std::as_const(m_sticks)) {
        if (stick.label == label) {
            *why = QStringLiteral("%1 is plugged already, at %2").arg(label, stick.mountFolder);
            return {};
        }
        taken << stick.device;
    }
    // The first device whose mount folder holds nothing: a folder left
    // behind with files in it belongs to no stick known here.
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QString device;
    // Tries /dev/sda1 to /dev/sdz1 and stops at the first free one, so at most 26 devices can be
    // given out.
    for (char letter = 'a'; letter <= 'z' && device.isEmpty(); ++letter) {
        const QString candidate = QStringLiteral("/dev/sd") + QLatin1Char(letter) + QLatin1Char('1');
        const QString folder = m_root + QStringLiteral("/media/") + QFileInfo(candidate).fileName();
        // A missing folder lists no entries and so counts as free. Hidden files are listed as
        // well, so a folder holding only a dot file is passed over.
        if (!taken.contains(candidate) && QDir(folder).entryList(everything).isEmpty())
            device = candidate;
    }
    if (device.isEmpty()) {
        *why = QStringLiteral("no free device for another stick");
        return {};
    }
    const QString mountFolder = QStringLiteral("/media/") + QFileInfo(device).fileName();
    const QString stored = m_root + storedFolder(label);
    // A label plugged for the first time has no stored folder; plug() then creates an empty mount
    // folder.
    if (QFileInfo(stored).isDir()) {
        // The rename needs a target that does not exist. rmdir() removes only an empty folder, and
        // its result is ignored because the folder may be missing.
        QDir().rmdir(m_root + mountFolder);
        if (!QDir().mkpath(QFileInfo(m_root + mountFolder).absolutePath())
            || !QDir().rename(stored, m_root + mountFolder)) {
            *why = QStringLiteral("cannot move %1 to %2").arg(stored, m_root + mountFolder);
            return {};
        }
    }
    // Four bytes of the hash give eight hex digits, split as 4-4 like a FAT serial number. The
    // same label gives the same number at each plug.
    const QByteArray serial =
        QCryptographicHash::hash(label.toUtf8(), QCryptographicHash::Sha1).left(4).toHex().toUpper();
    // The stored files are in place by now, so whoever reacts to the new mount entry sees them at
    // once.
    if (!plug(Stick{device, label, QString::fromLatin1(serial.left(4) + '-' + serial.mid(4)), mountFolder})) {
        *why = QStringLiteral("cannot write the mount tables under %1").arg(m_root);
        return {};
    }
    return mountFolder;
}

bool UsbStickSim::pullLabelled(const QString &label, QString *why)
{
    for (qsizetype i = 0; i < m_sticks.size(); ++i) {
        const Stick stick = m_sticks.at(i);
        // A stick that was never mounted has no files to move, so it is not pulled here.
        if (stick.label != label || stick.mountFolder.isEmpty())
            continue;
        // Listed no more first, as the kernel drops a pulled stick, then
        // its files go where they wait for the next plug.
        m_sticks.removeAt(i);
        const QString stored = m_root + storedFolder(label);
        // Clears an empty leftover that would block the rename. A leftover with files in it stays,
        // and the rename then fails rather than mixing two sets of files.
        QDir().rmdir(stored);
        // The result is kept for later, so the files are still moved to storage when a table could
        // not be written.
        const bool written = write();
        if (!QDir().mkpath(QFileInfo(stored).absolutePath()) || !QDir().rename(m_root + stick.mountFolder, stored)) {
            *why = QStringLiteral("%1 is pulled, but its files stay in %2").arg(label, m_root + stick.mountFolder);
            return false;
        }
        if (!written)
            *why = QStringLiteral("cannot write the mount tables under %1").arg(m_root);
        return written;
    }
    *why = QStringLiteral("no stick %1 is plugged").arg(label);
    return false;
}

QList<QStringList> UsbStickSim::blkidCalls() const
{
    return StubTool::calls(m_root, QLatin1String(kBlkid));
}

} // namespace sim
