// Feeds arbitrary existing file bytes and field texts through the
// reproduction results file's row writer: the old bytes stay a prefix, ended
// by a line feed when they lacked one (or a new file starts with its title
// block), and exactly one record of seven fields, read back as a spreadsheet
// reads it, is added.

#include "ReproResultsFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace F = ReproResultsFile;

namespace {
// The records of text: fields split at commas outside double quotes, records
// at line feeds outside them; "" inside quotes is one quote.
QList<QStringList> readRecords(const QString &text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        any = true;
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\n') {
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            any = false;
        } else {
            field += c;
        }
    }
    if (any)
        records << (fields << field);
    return records;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // In memory where the system offers it: every row written is flushed to
    // its file system, which on a disk costs far more than the row itself.
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/fuzz_repro_XXXXXX"));
    if (size < 2 || !dir.isValid())
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const bool existing = input.at(0) & 1;
    const qsizetype oldLength = std::min<qsizetype>(uint8_t(input.at(1)), input.size() - 2);
    const QByteArray old = input.mid(2, oldLength);
    QStringList fields;
    for (const QByteArray &part : input.mid(2 + oldLength).split('\x1f'))
        fields << QString::fromUtf8(part);
    while (fields.size() < 7)
        fields << QString();
    fields = fields.mid(0, 7);

    const QString path = dir.filePath(QStringLiteral("Herd.csv"));
    QFile::remove(path);
    if (existing) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size())
            std::abort();
    }
    const QByteArray header = F::header(QStringLiteral("Clinic, Inc"), QStringLiteral("2019Mar05_14.30"), fields.at(0));
    if (!F::append(path, header, F::row(fields)))
        std::abort();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray written = file.readAll();
    QByteArray prefix = existing ? old : header;
    if (!prefix.isEmpty() && !prefix.endsWith('\n'))
        prefix += '\n';
    if (!written.startsWith(prefix)) {
        std::fprintf(stderr, "old bytes lost\n");
        std::abort();
    }
    const QList<QStringList> records = readRecords(QString::fromUtf8(written.mid(prefix.size())));
    if (records.size() != 1 || records.at(0) != fields) {
        std::fprintf(stderr, "%d records added\n", int(records.size()));
        std::abort();
    }
    if (!written.endsWith('\n'))
        std::abort();
    return 0;
}
