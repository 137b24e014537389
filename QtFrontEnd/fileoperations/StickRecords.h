#pragma once

#include "MountedFolder.h"
#include "StickNameRecord.h"

#include <QByteArray>
#include <QString>

// The names records of one stick (StickNameRecord): the stick's own at its
// top, for what the exports wrote, and the backup's in the backup's folder,
// for what the backup wrote there. The backup's folder is the backup's
// alone: no export writes into it, and a name below it stands for what the
// backup's record says.
namespace StickRecords {

// The backup's folder at the top of a stick.
QString backupFolder();

// The serial number of this unit, as its boot environment holds it
// ("serialId"), for the records its runs write and the ones they trust
// (StickNameRecord::speaksFor). Read anew each time: the service dialog
// may change it. Empty, and logged, where it cannot be read or is empty:
// such a unit takes no record for its own.
QString unitSerial();

// The folder below the stick whose record speaks for the entry at stickPath
// (a path below the stick): the backup's for an entry below it, else the
// stick's own (""); *below (when given) is stickPath below that folder.
QString folderOf(const QString &stickPath, QString *below = nullptr);

// The record of folder (below the stick) as it stands now.
struct Read {
    StickNameRecord record = StickNameRecord::parse(QByteArray());
    // Whether any entry stands at the record's name (a folder, say).
    bool present = false;
    // The file's bytes as read (empty for none).
    QByteArray text;
};
// An unreadable one (no file, empty, over the limit, no UTF-8 text) is
// logged with where, and reads as not whole.
Read read(const MountedFolder &stick, const QString &folder, const QString &where);

// Puts text in place as the record of folder, durably, before anything the
// caller does next (StagedFiles::putFile). 0, or the errno of the failure
// (EISDIR for a folder at the record's name), logged.
int write(const MountedFolder &stick, const QString &folder, const QByteArray &text);

// The records kept true around the unit's own changes of entries of the
// stick: the lines of the entries at stickPaths (paths below the stick) go,
// with every line below them, so that no later run takes what stands there
// afterwards for the entry it was. Before the unit removes an entry, and
// before it renames one to a name a stale line may still list; once the
// rename is done, for the entry's old name. Nothing to do where a record is
// not whole: no name of it is anybody's then. A record keeps the unit it
// names, whichever unit takes the lines out: what is left are still that
// unit's names, and never this unit's for that. 0, or the errno of the
// failure.
int forget(const MountedFolder &stick, const QStringList &stickPaths);

} // namespace StickRecords
