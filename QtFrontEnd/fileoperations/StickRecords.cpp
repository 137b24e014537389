/*
 * Finds, reads and rewrites the names records that a stick keeps at its top and in its backup
 * folder. A path is first matched to the folder whose record covers it, and that folder then
 * selects the file to read or replace. Removing entries combines these steps: paths are grouped by
 * record, each record is read afresh, and only one whose lines changed is written back. No state
 * is kept between calls, so each call works on what the stick holds at that moment.
 */
#include "StickRecords.h"

#include "CpfLog.h"
#include "StagedFiles.h"
#include "StickNames.h"
#include "Veltrin.h"

#include <QHash>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace {
const char *const LogName = "StickRecords";
} // namespace

namespace StickRecords {

QString backupFolder()
{
    return QStringLiteral("quendal.backup");
}

QString unitSerial()
{
    QString serial;
    if (!Veltrin::getUBootEnv(QStringLiteral("serialId"), serial, true) || serial.isEmpty()) {
        CPF_LOG(WARN, LogName) << "the unit's serial number (serialId) cannot be read or is empty: the names "
                                  "records this unit writes name no unit, and it takes no record for its own";
        return QString();
    }
    return serial;
}

QString folderOf(const QString &stickPath, QString *below)
{
    const qsizetype slash = stickPath.indexOf(QLatin1Char('/'));
    // A path without a slash gives -1, so the backup folder's own entry belongs to the stick's
    // record. "quendal.backup/a/b" gives the folder "quendal.backup" and "a/b" below it.
    const bool inBackup = slash > 0 && StickNames::same(stickPath.left(slash), backupFolder());
    if (below)
        *below = inBackup ? stickPath.mid(slash + 1) : stickPath;
    return inBackup ? stickPath.left(slash) : QString();
}

Read read(const MountedFolder &stick, const QString &folder, const QString &where)
{
    Read read;
    const QString path =
        folder.isEmpty() ? StickNameRecord::fileName() : folder + QLatin1Char('/') + StickNameRecord::fileName();
    // Set before the file is read, so a caller can tell a missing record from one that is there
    // but unreadable.
    read.present = stick.finds(folder, StickNameRecord::fileName());
    if (!read.present)
        return read;
    read.text = stick.readSmallFile(path, StickNameRecord::kLargest);
    bool readable = false;
    read.record = StickNameRecord::parse(read.text, &readable);
    if (read.text.isEmpty() || !readable)
        CPF_LOG(WARN, LogName) << "the names record " << path << " on " << where
                               << " cannot be read (empty, no file, over the size a record has, or no UTF-8 text): "
                                  "no name there is taken for an entry of the unit's, each gets a new one";
    else if (!read.record.isWhole())
        CPF_LOG(WARN, LogName) << "the names record " << path << " on " << where
                               << " is not whole (cut short, changed, or of an earlier form): no name there is "
                                  "taken for an entry of the unit's, each gets a new one";
    return read;
}

int write(const MountedFolder &stick, const QString &folder, const QByteArray &text)
{
    const UniqueFd at = stick.openFolder(folder, false);
    // errno is taken straight after the failed open, before the logging below can change it.
    const int error = at.isValid()
        ? StagedFiles::putFile(at.get(), StickNameRecord::fileName(), text, [&stick] { return stick.flush(); })
        : errno;
    if (error != 0)
        CPF_LOG(ERROR, LogName) << "the names record " << StickNameRecord::fileName() << " in \"" << folder
                                << "\" of the stick at " << stick.path()
                                << " cannot be written: " << std::strerror(error);
    return error;
}

int forget(const MountedFolder &stick, const QStringList &stickPaths)
{
    // Grouped so that each record is read and written at most once, however many paths it covers.
    QHash<QString, QStringList> byFolder;
    for (const QString &path : stickPaths) {
        QString below;
        const QString folder = folderOf(path, &below);
        byFolder[folder] << below;
    }
    for (auto paths = byFolder.cbegin(); paths != byFolder.cend(); ++paths) {
        const Read now = read(stick, paths.key(), stick.path());
        if (!now.record.isWhole())
            continue;
        StickNameRecord record = now.record;
        for (const QString &below : paths.value())
            record.remove(below);
        // Paths the record never listed leave it equal to what was read, which spares the stick a
        // write.
        if (record == now.record)
            continue;
        // The first failure ends the loop: records already rewritten stay so, and the remaining
        // folders, in QHash's unspecified order, are not touched.
        if (const int error = write(stick, paths.key(), record.text()))
            return error;
    }
    return 0;
}

} // namespace StickRecords
