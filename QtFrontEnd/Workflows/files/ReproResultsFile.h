#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The reproduction workflow's results file without widgets: a title block
// once, then one line per classified animal. Every row is added by writing
// the old file plus the row beside it and renaming that over the old file,
// so an interruption leaves the old or the new file, whole.
namespace ReproResultsFile {

// The four lines that start a new file: the title, clinic, start time and
// session joined by ",", an empty line, the column names.
QByteArray header(const QString &clinic, const QString &startTime, const QString &session);
// One field as a spreadsheet reads it back: a text holding a comma, a double
// quote or a line break goes in double quotes with inner quotes doubled;
// every other text is written as it is.
QString field(const QString &text);
// The fields joined by "," and ended by a line feed.
QByteArray row(const QStringList &fields);
// Replaces the file at hostPath (read as old) by old plus header (when the
// file did not exist) plus row; an old file whose last line has no line feed
// gets one first. False, with the reason, when nothing changed.
bool append(const QString &hostPath, const QByteArray &header, const QByteArray &row, QString *reason = nullptr);
// The name name takes in hostFolder without replacing a file there: name
// itself when free, else "_2", "_3", ... before its extension.
QString freeName(const QString &hostFolder, const QString &name);

} // namespace ReproResultsFile
