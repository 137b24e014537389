// Feeds arbitrary bytes as a stored "Sheep.csv" to the session dialog's
// readers (the preview and what Load hands the workflow): they must never
// crash, a preview row is shown only with an integer, and Load passes on
// only names of the file's columns, each once. The same bytes, cut in two at
// the first 0x1f, are a clinic and a session name: the line of them written
// as the file's line 2 reads back as them, whatever they hold.

#include "CsvText.h"
#include "SheepSessionFile.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace F = SheepSessionFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const F::Preview preview = F::readPreview(content);
    if (preview.valid && (preview.header.size() != 3 || preview.values.size() != preview.captions.size())) {
        std::fprintf(stderr, "valid preview with %d header fields\n", int(preview.header.size()));
        std::abort();
    }
    const QList<F::Row> rows = F::previewRows(preview);
    if (rows.size() != F::kColumnCount)
        std::abort();
    for (const F::Row &row : rows) {
        bool isNumber = false;
        row.text.toInt(&isNumber);
        if (!isNumber || (!preview.valid && row.shown)) {
            std::fprintf(stderr, "row %s shown %d\n", qPrintable(row.text), int(row.shown));
            std::abort();
        }
    }
    const QMap<QString, int> counts = F::countsOf(rows);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (!F::columnNames().contains(it.key()))
            std::abort();
    F::displayDate(QString::fromUtf8(content.left(40)));

    const qsizetype cut = content.indexOf('\x1f');
    const QStringList names{QString::fromUtf8(cut < 0 ? content : content.left(cut)), QStringLiteral("2019Mar05_14.30"),
        cut < 0 ? QString() : QString::fromUtf8(content.mid(cut + 1))};
    const QList<QStringList> records = CsvText::records(CsvText::line(names) + QLatin1Char('\n'));
    if (records != QList<QStringList>{names}) {
        std::fprintf(stderr, "names not read back whole\n");
        std::abort();
    }
    return 0;
}
