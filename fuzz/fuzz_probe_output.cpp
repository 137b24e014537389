// Feeds arbitrary bytes as the probe tool's INI output to its parser, and as
// a recorded time stamp to the date and time readers. Never a crash; the
// frame rate is a finite number; a date is 8 digits and a time 6, or
// nothing, as the readers' results say.

#include "FileMetadataExtractor.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool digits(const QString &text, int count)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const FileMetadataExtractor::VideoProbeResult probe = FileMetadataExtractor::parseProbeOutput(input);
    if (!std::isfinite(probe.frameRate))
        fail("frame rate not finite");
    const QString stamp = QString::fromUtf8(input);
    QString date;
    QString time;
    if (FileMetadataExtractor::parseDateOnly(&stamp, &date) != !date.isEmpty() || (!date.isEmpty() && !digits(date, 8)))
        fail("bad date");
    if (FileMetadataExtractor::parseTimeOnly(&stamp, &time) != !time.isEmpty() || (!time.isEmpty() && !digits(time, 6)))
        fail("bad time");
    return 0;
}
