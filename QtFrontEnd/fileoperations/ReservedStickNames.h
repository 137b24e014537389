#pragma once

#include <QDate>
#include <QString>

// The names the unit keeps for its own files on a USB stick. Each belongs
// to one writer, which replaces, removes or appends to whatever stands
// there: the export's names record, the backup's folder with the names its
// run gives the new copy and the previous one, the log export's folder of a
// day with the name its earlier copy is set aside under, the power log. No
// other entry of the unit ever takes one of them: an export's plan gives
// none to an entry it makes (StickPlan::reserve), and the review browser's
// rename refuses them (UsbStick::rename). Names are compared as the stick
// compares them (StickNames::same): "QUENDAL.BACKUP" and "quendal.backup."
// are the backup's folder too.
namespace ReservedStickNames {

// Where the backup's run, beside the backup's folder at path
// (StickRecords::backupFolder() at the top of a stick), builds the new copy
// until it is whole, and where it sets the previous backup aside while the
// new one takes the name.
QString backupStagingOf(const QString &path);
QString backupSetAsideOf(const QString &path);

// The log export's folder at the top of a stick for day
// ("system_logs_YYYY_MM_DD").
QString logFolder(const QDate &day);
// The hidden name a copy of a whole folder (UsbStick::copyTree) sets the
// earlier folder of the name aside under, and removes.
QString setAsideOfCopy(const QString &name);

// The power log at the top of a stick.
QString powerLog();

// Whether name, in folder (a path below the stick, "" for its top), is one
// the unit keeps there: at the top every name above, in the backup's
// folder the backup's names record. Nothing elsewhere.
bool isReserved(const QString &folder, const QString &name);

} // namespace ReservedStickNames
