#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>

// The sheep workflow's session file "Sheep.csv" without widgets: the five
// records the workflow writes after every count, and the reading the session
// dialog does to preview a stored file and continue counting in it. Fields
// are joined by ","; a name holding a comma, a double quote or a line break
// is quoted as CSV readers expect (CsvText), and every other file is what it
// was without quoting. The reading takes both, and files from spreadsheets.
namespace SheepSessionFile {

constexpr int kCounterCount = 11;
// Counters, then "Lambs" and "Total".
constexpr int kColumnCount = kCounterCount + 2;

// The eleven counter names, "Lambs" and "Total", in file column order.
const QStringList &columnNames();
// The names whose preview rows hide while their count is below one: "Four"
// to "Nine" and "Unclear".
const QStringList &hiddenWhileZero();

struct Counts {
    std::array<int, kCounterCount> counters{};
    int lambs = 0;
    int total = 0;
};

// The whole file: the title line, clinic, start time and session joined by
// "," (each quoted when it needs it), an empty line, the column names, the
// counts.
QByteArray compose(const QString &clinic, const QString &startTime, const QString &session, const Counts &counts);
// Replaces the file at hostPath by the composed bytes in one step: a reader
// (or a crash) never sees half a file, and a failed write keeps the old one.
bool write(const QString &hostPath, const QByteArray &bytes, QString *reason = nullptr);

// "2019Mar05_14.30" (month names in English) as "03/05/2019 14:30"; a text
// that does not parse comes back unchanged.
QString displayDate(const QString &startTime);

// What the preview shows of a stored file.
struct Preview {
    bool valid = false;
    // Company, date (converted when it parses) and session, when valid; up to
    // three fields of record 2, missing ones empty.
    QStringList header;
    // The captions and values records (the last two non-empty records).
    QStringList captions;
    QStringList values;
};
Preview readPreview(const QByteArray &content);
// A missing or unreadable file reads as no lines.
Preview readPreviewFile(const QString &hostPath);

struct Row {
    QString text = QStringLiteral("0");
    bool shown = false;
};
// The thirteen count rows of a valid preview, in column order: a field that
// is an integer is shown, unless it is below one and the file's caption for
// it is one of the names hidden while zero; a field that is no integer, and
// a row past the file's fields, reads "0" and is hidden. Fields past the
// thirteenth are ignored.
QList<Row> previewRows(const Preview &preview);
// The counts the dialog hands to the workflow: every shown row's integer
// under its column name; a hidden row is left out (the workflow reads a
// missing name as 0), and so is a shown text that is no integer (logged).
QMap<QString, int> countsOf(const QList<Row> &rows);

// The session a stored file belongs to: the third part from the end of its
// path split at "/" (the session folder above the start-time folder), or
// empty when the path has fewer parts.
QString sessionOfPath(const QString &path);

} // namespace SheepSessionFile
