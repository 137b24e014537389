/*
 * Converts between lists of fields and comma-separated text. Writing goes field by field through
 * field(), which adds quotes just where they are needed. Reading is one pass over the characters
 * that collects a field, then a record, and gives a quote a special meaning only at the start of a
 * field.
 */
#include "CsvText.h"

namespace CsvText {

QString field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString line(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &text : fields)
        written << field(text);
    return written.join(QLatin1Char(','));
}

QList<QStringList> records(const QString &text)
{
    QList<QStringList> result;
    QStringList fields;
    QString current;
    // The part of the current field that came from quotes: the line-end
    // carriage returns dropped are only those after it.
    qsizetype quotedPart = 0;
    bool atFieldStart = true;
    bool recordStarted = false;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (atFieldStart && c == QLatin1Char('"')) {
            QString quoted;
            qsizetype j = i + 1;
            bool closed = false;
            // The search for the closing quote moves j and leaves i alone, so that an unclosed
            // quote can be read again as plain text.
            while (j < size) {
                if (text.at(j) == QLatin1Char('"')) {
                    if (j + 1 < size && text.at(j + 1) == QLatin1Char('"')) {
                        quoted += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                quoted += text.at(j);
                ++j;
            }
            atFieldStart = false;
            recordStarted = true;
            // Text between the closing quote and the next comma joins the same field: "ab"c reads
            // as abc.
            if (closed) {
                current += quoted;
                quotedPart = current.size();
                i = j;
            } else {
                // Only the quote itself is taken here; commas and line feeds after it separate
                // again.
                current += c;
                ++i;
            }
            continue;
        }
        atFieldStart = false;
        if (c == QLatin1Char(',')) {
            fields << current;
            current.clear();
            quotedPart = 0;
            atFieldStart = true;
            recordStarted = true;
        } else if (c == QLatin1Char('\n')) {
            // Carriage returns that stood inside quotes belong to the value, and quotedPart stops
            // the trimming before them.
            while (current.size() > quotedPart && current.endsWith(QLatin1Char('\r')))
                current.chop(1);
            // A comma has already set recordStarted, so "a," gives two fields, the second empty,
            // while an empty line gives none.
            if (recordStarted)
                fields << current;
            result << fields;
            fields.clear();
            current.clear();
            quotedPart = 0;
            atFieldStart = true;
            recordStarted = false;
        } else {
            current += c;
            // A line of carriage returns alone is an empty line.
            recordStarted = recordStarted || c != QLatin1Char('\r');
        }
        ++i;
    }
    // Stores a last record that has no line feed; after a final line feed the flag is false and
    // nothing is added.
    if (recordStarted) {
        while (current.size() > quotedPart && current.endsWith(QLatin1Char('\r')))
            current.chop(1);
        result << (fields << current);
    }
    return result;
}

} // namespace CsvText
