/*
 * Writes a session's counts as a small CSV text and reads such a text back. Reading runs in steps:
 * readPreview() splits the content and judges it, previewRows() turns the values into rows to
 * show, and countsOf() turns the shown rows into counts by name. The list from columnNames() ties
 * them together, as file header, as row order and as the keys of the result.
 */
#include "SheepSessionFile.h"

#include "Cpf_Trace.h"
#include "CsvText.h"
#include "WholeFile.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace SheepSessionFile {

const QStringList &columnNames()
{
    // A name's position is also its row index and its column in the file, so the number of names
    // must stay equal to kColumnCount.
    static const QStringList names{QStringLiteral("Empty"), QStringLiteral("One"), QStringLiteral("Two"),
        QStringLiteral("Three"), QStringLiteral("Four"), QStringLiteral("Five"), QStringLiteral("Six"),
        QStringLiteral("Seven"), QStringLiteral("Eight"), QStringLiteral("Nine"), QStringLiteral("Unclear"),
        QStringLiteral("Lambs"), QStringLiteral("Total")};
    return names;
}

const QStringList &hiddenWhileZero()
{
    // Takes the seven names at positions 4 to 10 and so depends on the order above.
    static const QStringList names = columnNames().mid(4, 7);
    return names;
}

QByteArray compose(const QString &clinic, const QString &startTime, const QString &session, const Counts &counts)
{
    QStringList numbers;
    // The counters have no names of their own here: counter 0 lands under "Empty" and counter 10
    // under "Unclear".
    for (int count : counts.counters)
        numbers << QString::number(count);
    numbers << QString::number(counts.lambs) << QString::number(counts.total);
    const QStringList lines{QStringLiteral("ZOL Sheep Workflow Results"), CsvText::line({clinic, startTime, session}),
        QString(), columnNames().join(QLatin1Char(',')), numbers.join(QLatin1Char(','))};
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool write(const QString &hostPath, const QByteArray &bytes, QString *reason)
{
    return writeWholeFile(hostPath, bytes, reason);
}

QString displayDate(const QString &startTime)
{
    // The start-time folder names use English month names on every unit.
    const QDateTime moment = QLocale::c().toDateTime(startTime, QStringLiteral("yyyyMMMdd_hh.mm"));
    if (!moment.isValid())
        return startTime;
    return moment.toString(QStringLiteral("MM/dd/yyyy hh:mm"));
}

Preview readPreview(const QByteArray &content)
{
    Preview preview;
    // Records, not lines: a quoted name may hold a line break.
    const QList<QStringList> records = CsvText::records(QString::fromUtf8(content));
    int found = 0;
    bool haveValues = false;
    // Going backwards skips blank lines at the end of the file. The first record met is the
    // values, the next one the captions.
    for (qsizetype i = records.size() - 1; i >= 0 && found < 2; --i) {
        if (records.at(i).isEmpty())
            continue;
        if (found++ == 0) {
            preview.values = records.at(i);
            haveValues = true;
        } else {
            preview.captions = records.at(i);
        }
    }
    // Four records are enough, so a file that lost its empty third line still reads. On failure
    // the captions and values found stay filled, but the header stays empty.
    preview.valid = records.size() >= 4 && haveValues && preview.values.size() == preview.captions.size();
    if (!preview.valid)
        return preview;

    QStringList header = records.at(1);
    // The second field is taken for a date only when all three are there; a shorter record is
    // padded below.
    if (header.size() >= 3)
        header[1] = displayDate(header.at(1));
    while (header.size() < 3)
        header << QString();
    preview.header = header.mid(0, 3);
    return preview;
}

Preview readPreviewFile(const QString &hostPath)
{
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly))
        return readPreview(QByteArray());
    return readPreview(file.readAll());
}

QList<Row> previewRows(const Preview &preview)
{
    // Every row starts as a hidden "0", which is what an invalid preview or a skipped field leaves
    // behind.
    QList<Row> rows(kColumnCount);
    if (!preview.valid)
        return rows;
    const qsizetype fields = std::min<qsizetype>(preview.values.size(), kColumnCount);
    for (qsizetype i = 0; i < fields; ++i) {
        bool isNumber = false;
        const int value = preview.values.at(i).toInt(&isNumber);
        if (!isNumber)
            continue;
        // The file's own caption decides, not the column position. A 0 under "Four" is hidden,
        // while a 0 under "One" is shown.
        if (value < 1 && hiddenWhileZero().contains(preview.captions.value(i)))
            continue;
        rows[i] = Row{QString::number(value), true};
    }
    return rows;
}

QMap<QString, int> countsOf(const QList<Row> &rows)
{
    QMap<QString, int> counts;
    // The second bound keeps the index within columnNames() when a longer list is passed.
    for (qsizetype i = 0; i < rows.size() && i < kColumnCount; ++i) {
        if (!rows.at(i).shown)
            continue;
        bool isNumber = false;
        const int value = rows.at(i).text.toInt(&isNumber);
        if (!isNumber) {
            cpf_log("%s(%d): Invalid counter for %s: %s", __FILE__, __LINE__, qPrintable(columnNames().at(i)),
                qPrintable(rows.at(i).text));
            continue;
        }
        counts.insert(columnNames().at(i), value);
    }
    return counts;
}

QString sessionOfPath(const QString &path)
{
    // "/a/S1/2019Mar05_14.30/Sheep.csv" gives "S1". The empty part before a leading slash counts
    // as a part too.
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.size() >= 3 ? parts.at(parts.size() - 3) : QString();
}

} // namespace SheepSessionFile
