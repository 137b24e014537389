/*
 * Turns the text "blkid" prints into a list of drives and finds mount folders in a mount table.
 * fromBlkid() gets the folder lookup as a function, so parsing itself reads no file; mountPoint()
 * has a fitting signature. mountPoint() only reads the table and leaves the search to
 * mountPointIn().
 */
#include "DriveInfo.h"

#include "DeviceRoot.h"

#include <QFile>
#include <QStringList>

namespace {
QString unquoted(QString text, const QString &key)
{
    // Cuts by length alone, so the caller must have checked that text starts with key.
    text.remove(0, key.size());
    text.remove(QLatin1Char('"'));
    return text;
}

// Mount tables write blanks, tabs, line ends and backslashes in their fields
// as a backslash and three octal digits ("/media/MY\040STICK").
QString unescaped(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The bound makes sure three characters follow. "\040" is octal for 32, a blank; a
        // backslash without valid octal digits is copied as it stands. Bytes are collected first
        // and decoded as UTF-8 at the end, so escaped multi-byte characters come out whole.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field.at(i);
    }
    return QString::fromUtf8(out);
}

QString uniqueName(const QString &name, const QList<DriveInfo> &taken)
{
    auto used = [&taken](const QString &candidate) {
        for (const DriveInfo &drive : taken) {
            if (drive.name == candidate)
                return true;
        }
        return false;
    };
    if (!used(name))
        return name;
    // Each candidate is checked too: with "USBA" and "USBA2" taken, a second "USBA" becomes
    // "USBA3".
    for (int n = 2;; ++n) {
        const QString candidate = name + QString::number(n);
        if (!used(candidate))
            return candidate;
    }
}
} // namespace

QList<DriveInfo> DriveInfo::fromBlkid(
    const QByteArray &output, const std::function<QString(const QString &)> &mountPointOf)
{
    QList<DriveInfo> drives;
    const QString text = QString::fromUtf8(output);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        DriveInfo drive;
        // A label with blanks is cut at its first blank: the rest is a piece
        // of its own that matches nothing below.
        for (const QString &piece : line.split(QLatin1Char(' '))) {
            // The key must begin the piece, so "PARTUUID=" is not mistaken for "UUID=".
            if (piece.startsWith(QLatin1String("UUID=")))
                drive.uuid = unquoted(piece, QStringLiteral("UUID="));
            else if (piece.startsWith(QLatin1String("LABEL=")))
                drive.name = QStringLiteral("USB") + unquoted(piece, QStringLiteral("LABEL="));
            else if (piece.startsWith(QLatin1String("TYPE=")))
                continue;
            else if (piece.startsWith(QLatin1String("/dev/")))
                drive.device = QString(piece).remove(QLatin1Char(':'));
        }
        // Empty lines, such as the one after the last line end, stop here.
        if (drive.device.isEmpty())
            continue;
        if (drive.name.isEmpty())
            drive.name = QStringLiteral("USB:Unnamed");
        drive.mountPoint = mountPointOf(drive.device);
        drive.name = uniqueName(drive.name, drives);
        drives.append(drive);
    }
    return drives;
}

QString mountPointIn(const QByteArray &table, const QString &device)
{
    for (const QByteArray &line : table.split('\n')) {
        // Split before unescaping: a blank inside a folder name is still "\040" here and cannot
        // break the field in two.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 3 && unescaped(fields.at(0)) == device)
            return unescaped(fields.at(1));
    }
    return {};
}

QString mountPoint(QString device)
{
    // Read directly: no grep, and "/dev/sda1" never matches "/dev/sda10".
    QFile mtab(DeviceRoot::path(QStringLiteral("/etc/mtab")));
    // An unreadable table gives the same empty result as a device that is not mounted.
    if (!mtab.open(QIODevice::ReadOnly))
        return {};
    return mountPointIn(mtab.readAll(), device);
}

bool isUsb(QString const &path)
{
    return path.startsWith(QLatin1String("/media/"));
}
