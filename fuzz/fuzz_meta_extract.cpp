// Feeds arbitrary bytes as the control manager's extract "/tmp/meta.raw" (a
// count line, then the record) through the reader and the record's key/value
// split, and the same bytes as a bare record text. Never a crash; a refused
// extract gives no entries; every entry has a non-empty, trimmed key without
// a backtick and a trimmed value.

#include "Cfg_Settings.h"
#include "FileMetadataExtractor.h"
#include "Ilc_MetaData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// The record is read by key only here: the settings catalogue stays out.
const char *Cfg_Settings::settingName(int)
{
    return nullptr;
}

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkEntries(const QMap<QString, QString> &entries)
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().isEmpty() || it.key() != it.key().trimmed() || it.key().contains(QLatin1Char('`')))
            fail("bad key");
        if (it.value() != it.value().trimmed() || it.value().contains(QLatin1Char('`')))
            fail("bad value");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static QTemporaryDir *folder = [] {
        auto *d = QDir(QStringLiteral("/dev/shm")).exists()
            ? new QTemporaryDir(QStringLiteral("/dev/shm/fuzz_meta_extract_XXXXXX"))
            : new QTemporaryDir;
        if (!d->isValid())
            std::abort();
        return d;
    }();
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const QString path = folder->filePath(QStringLiteral("meta.raw"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            std::abort();
    }
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    const Cpf_Status status = record.loadExtract(path);
    const QByteArray text(record.text());
    if (status != CPF_OK && !text.isEmpty())
        fail("refused extract left a record");
    if (text.size() >= qsizetype(Ilc_MetaData::DefaultCapacity))
        fail("record beyond its capacity");
    const QMap<QString, QString> entries = FileMetadataExtractor::parseRecordText(text);
    if (status != CPF_OK && !entries.isEmpty())
        fail("refused extract gave entries");
    checkEntries(entries);
    checkEntries(FileMetadataExtractor::parseRecordText(input));
    return 0;
}
