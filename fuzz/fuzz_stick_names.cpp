// Feeds arbitrary bytes to the reader of a stick's names record (a file a
// PC may have changed in any way), writes what it read in the unit's form
// and reads that again: never a crash, the record written is whole, and it
// reads back with the same lines. A line of the record stands for an entry
// of the unit: one lost or changed by a rewrite would hand that entry's
// name to another.

#include "StickNameRecord.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const StickNameRecord read = StickNameRecord::parse(input);
    const QByteArray written = read.text();
    const StickNameRecord again = StickNameRecord::parse(written);
    if (!again.isWhole()) {
        std::fprintf(stderr, "a record the unit wrote is not whole\n");
        std::abort();
    }
    if (!(again == read) || again.size() != read.size()) {
        std::fprintf(stderr, "the rewritten record reads back with other lines\n");
        std::abort();
    }
    if (again.text() != written) {
        std::fprintf(stderr, "the record is written differently the second time\n");
        std::abort();
    }
    return 0;
}
