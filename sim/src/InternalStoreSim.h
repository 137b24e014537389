#pragma once

#include <QString>

#include <cstdint>

namespace sim {

// The unit's internal store as the front end sees it under a device root: its
// line in the kernel's mount table "/proc/mounts" (beside the root file
// system), its folder "/home/root/veltrin_data", and the file system's
// figures in "/sim/store-figures", which the front end reads in place of
// statvfs(): one "key value" line each for block_size, blocks,
// blocks_available, files and files_available.
//
// The front end's rule: with a reserve R = kReserveBlocks, the block share is
// (blocks_available - R) / (blocks - R) (0 when blocks_available <= R), the
// file share files_available / files, and the store is
// 100 - 100 * min(shares) per cent used (single precision, 0..100, truncated).
class InternalStoreSim
{
public:
    static constexpr uint64_t kReserveBlocks = 823974;
    static const char *const kMountsFile; // "/proc/mounts"
    static const char *const kFiguresFile; // "/sim/store-figures"
    static const char *const kFolder; // "/home/root/veltrin_data"

    struct Figures {
        uint64_t blockSize = 4096;
        uint64_t blocks = 0;
        uint64_t blocksAvailable = 0;
        uint64_t files = 1000000;
        uint64_t filesAvailable = 1000000; // all free: the blocks decide
    };

    explicit InternalStoreSim(const QString &root);

    // A healthy store, mounted, about 10 % used, with free file slots.
    bool install();
    // Figures the front end's rule turns into exactly percent (0..100) used.
    bool setUsedPercent(int percent);
    // Every file slot taken (or free again).
    bool setNoFreeFileSlot(bool full);
    // The store's line in the mount table is there (or gone).
    bool setMounted(bool mounted);

    Figures figures() const { return m_figures; }
    bool mounted() const { return m_mounted; }

private:
    bool writeFigures() const;
    bool writeMounts() const;

    QString m_root;
    Figures m_figures;
    bool m_mounted = true;
};

} // namespace sim
