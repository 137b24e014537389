// Feeds arbitrary AREA_DRAWINGS texts (the areas saved with a reviewed image)
// to their reader: it must never crash, and never give more than two areas or
// one that is not a finite number above 0, since a calculation would show a
// ratio made of it.

#include "StoredAreas.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // The control manager's text arrives as bytes of any kind.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const StoredAreas stored = StoredAreas::parse(text);
    if (stored.areas.size() > StoredAreas::MaxAreas || stored.areas.size() > stored.parts.size()) {
        std::fprintf(stderr, "%d areas from %d parts\n", int(stored.areas.size()), int(stored.parts.size()));
        std::abort();
    }
    for (const float area : stored.areas) {
        if (!std::isfinite(area) || !(area > 0)) {
            std::fprintf(stderr, "stored area %g\n", double(area));
            std::abort();
        }
    }
    return 0;
}
