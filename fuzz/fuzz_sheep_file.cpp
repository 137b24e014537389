// Feeds arbitrary bytes as a stored "Sheep.csv" to the session dialog's
// readers (the preview and what Load hands the workflow): they must never
// crash, a preview row is shown only with an integer, and Load passes on
// only names of the file's columns, each once.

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
    return 0;
}
