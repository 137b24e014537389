/*
 * Builds the names kept on a stick and tells whether a given name is one of them. isReserved calls
 * the same builders for its comparison, so a changed suffix is followed there too. The date's form
 * is spelled twice, in logFolder and in kDatePattern, and both must change together.
 */
#include "ReservedStickNames.h"

#include "StickNameRecord.h"
#include "StickNames.h"
#include "StickRecords.h"

#include <QRegularExpression>

namespace {
// A log folder's name before its date, and the date's form as a pattern.
const char *const kLogPrefix = "system_logs_";
const char *const kDatePattern = "[0-9]{4}_[0-9]{2}_[0-9]{2}";
} // namespace

namespace ReservedStickNames {

QString backupStagingOf(const QString &path)
{
    return path + QStringLiteral(".incomplete");
}

QString backupSetAsideOf(const QString &path)
{
    return path + QStringLiteral(".previous");
}

QString logFolder(const QDate &day)
{
    // Without the zero fill 5 March 2024 would give "2024_3_5", which kDatePattern does not match.
    const QChar zero(QLatin1Char('0'));
    return QLatin1String(kLogPrefix)
        + QStringLiteral("%1_%2_%3")
              .arg(day.year(), 4, 10, zero)
              .arg(day.month(), 2, 10, zero)
              .arg(day.day(), 2, 10, zero);
}

QString setAsideOfCopy(const QString &name)
{
    return QLatin1Char('.') + name + QStringLiteral(".old");
}

QString powerLog()
{
    return QStringLiteral("power.log");
}

bool isReserved(const QString &folder, const QString &name)
{
    // Below the top only the names record in the backup's folder counts: "power.log" in a
    // subfolder is free.
    if (!folder.isEmpty())
        return StickNames::same(folder, StickRecords::backupFolder())
            && StickNames::same(name, StickNameRecord::fileName());
    const QString key = StickNames::key(name);
    const QString backup = StickRecords::backupFolder();
    for (const QString &kept :
        {StickNameRecord::fileName(), backup, backupStagingOf(backup), backupSetAsideOf(backup), powerLog()}) {
        if (key == StickNames::key(kept))
            return true;
    }
    // A log folder of any day, and its earlier copy set aside (the key is in
    // lower case, as the prefix).
    static const QRegularExpression logs = [] {
        const QString folder = QLatin1String(kLogPrefix) + QLatin1String(kDatePattern);
        const QString marker = QStringLiteral("folder");
        // Escaped while it holds the plain marker; the date pattern goes in afterwards, or its
        // brackets would be escaped into literal characters.
        const QString aside = QRegularExpression::escape(setAsideOfCopy(marker)).replace(marker, folder);
        return QRegularExpression(QStringLiteral("^(%1|%2)$").arg(folder, aside));
    }();
    return logs.match(key).hasMatch();
}

} // namespace ReservedStickNames
