#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated text as spreadsheets and CSV readers write and read it
// (RFC 4180), for the workflows' files: a field that holds a comma, a double
// quote or a line break stands in double quotes with its quotes doubled;
// every other field is written as it is, so a file without those characters
// is the same with or without quoting.
namespace CsvText {

// One field as written.
QString field(const QString &text);
// The fields as written, joined by ",", without a line end.
QString line(const QStringList &fields);

// The records of text. Fields end at commas and records at line feeds
// outside double quotes; carriage returns ending an unquoted record are
// dropped (Windows line ends). A field that begins with a quote is quoted:
// "" in it is one quote, and the next single quote closes it. A quote that
// opens a field and is never closed is text, as in a file written without
// quoting. An empty line is a record without fields; a final line feed
// starts no record.
QList<QStringList> records(const QString &text);

} // namespace CsvText
