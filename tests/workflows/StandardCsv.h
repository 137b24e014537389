#pragma once

// A standard CSV reader for the workflows' files: Python's csv module
// (python3, which scripts/install-deps brings), so that the files are
// checked as spreadsheets and scripts read them, not by our own reader.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace StandardCsv {

// The records of bytes (UTF-8) as Python's csv.reader reads them, each a
// list of fields; {"<error: ...>"} when python3 cannot be run or fails.
inline QList<QStringList> records(const QByteArray &bytes)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {{QStringLiteral("<error: python3 not found>")}};
    QProcess process;
    process.start(python,
        {QStringLiteral("-c"),
            QStringLiteral("import csv, io, json, sys\n"
                           "text = sys.stdin.buffer.read().decode('utf-8')\n"
                           "rows = list(csv.reader(io.StringIO(text, newline=''), strict=True))\n"
                           "sys.stdout.write(json.dumps(rows))\n")});
    process.write(bytes);
    process.closeWriteChannel();
    // A guard against a hung interpreter; it ends on its own.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {{QStringLiteral("<error: %1>").arg(QString::fromUtf8(process.readAllStandardError()))}};
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

} // namespace StandardCsv
