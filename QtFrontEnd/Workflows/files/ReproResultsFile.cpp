/*
 * Builds the text of a results file as UTF-8 and adds rows to it. append() never writes into the
 * old file: it reads it whole, extends the bytes in memory and hands them to writeWholeFile(). The
 * header passed to it is used only when no file exists yet, so a caller can pass it with every
 * row.
 */
#include "ReproResultsFile.h"

#include "CsvText.h"
#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>

namespace ReproResultsFile {

QByteArray header(const QString &clinic, const QString &startTime, const QString &session)
{
    // The column names set the order in which a caller must pass the fields to row(), which checks
    // neither their order nor their number.
    const QStringList lines{QStringLiteral("ZOL Repro Workflow Results"),
        QStringList{field(clinic), field(startTime), field(session)}.join(QLatin1Char(',')), QString(),
        QStringLiteral("Time,Animal ID,Second Tag,Status,Image #,Animal Count,Image Filename")};
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QString field(const QString &text)
{
    return CsvText::field(text);
}

QByteArray row(const QStringList &fields)
{
    return (CsvText::line(fields) + QLatin1Char('\n')).toUtf8();
}

bool append(const QString &hostPath, const QByteArray &header, const QByteArray &row, QString *reason)
{
    QByteArray bytes;
    QFile old(hostPath);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            if (reason)
                *reason = old.errorString();
            return false;
        }
        bytes = old.readAll();
        // readAll() returns what it got before an error, and writing that back would lose the
        // remaining old rows.
        if (old.error() != QFileDevice::NoError) {
            if (reason)
                *reason = old.errorString();
            return false;
        }
        old.close();
        // A file edited elsewhere may end without a line feed: the row must
        // not be glued onto its last line.
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += '\n';
    } else {
        bytes = header;
    }
    bytes += row;
    return writeWholeFile(hostPath, bytes, reason);
}

QString freeName(const QString &hostFolder, const QString &name)
{
    const QString folder = hostFolder.endsWith(QLatin1Char('/')) ? hostFolder : hostFolder + QLatin1Char('/');
    if (!QFileInfo::exists(folder + name))
        return name;
    // Only the last dot counts, and not one in first place: "a.b.csv" becomes "a.b_2.csv", while
    // ".csv" has no extension and becomes ".csv_2".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(extension);
        if (!QFileInfo::exists(folder + candidate))
            return candidate;
    }
}

} // namespace ReproResultsFile
