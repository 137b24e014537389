// Feeds arbitrary mount tables and store-figures texts to the disk rule's
// readers: never a crash, never a division by zero, and always a usage of
// 0 to 100 with a level of 1 to 5, since the save dialog refuses images and
// the shell refuses recordings by these numbers.

#include "DiskUsage.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // The first byte splits the rest into the mount table and the figures.
    if (size == 0)
        return 0;
    const size_t split = std::min<size_t>(bytes[0], size - 1);
    const QByteArray mounts(reinterpret_cast<const char *>(bytes) + 1, qsizetype(split));
    const QByteArray figures(reinterpret_cast<const char *>(bytes) + 1 + split, qsizetype(size - 1 - split));

    const bool mounted = DiskUsage::internalStoreMounted(mounts);
    const bool named = mounts.startsWith("/dev/mmcblk0p1") || mounts.contains("\n/dev/mmcblk0p1");
    if (mounted != named) {
        std::fprintf(stderr, "mount table misread\n");
        std::abort();
    }
    const std::optional<DiskUsage::Figures> f = DiskUsage::parseFigures(figures);
    if (!f)
        return 0;
    const int used = DiskUsage::usedPercent(*f);
    if (used < 0 || used > 100) {
        std::fprintf(stderr, "usage %d\n", used);
        std::abort();
    }
    const quint64 available = DiskUsage::availableBytes(*f);
    if (available > 0 && (f->filesAvailable == 0 || f->blocksAvailable <= DiskUsage::kReservedBlocks)) {
        std::fprintf(stderr, "room on a full store\n");
        std::abort();
    }
    for (int stored = 0; stored <= 6; ++stored) {
        const DiskUsage::Warning w = DiskUsage::warning(used, stored);
        if (w.storeLevel && (*w.storeLevel < 1 || *w.storeLevel > 5)) {
            std::fprintf(stderr, "level %d\n", *w.storeLevel);
            std::abort();
        }
    }
    return 0;
}
