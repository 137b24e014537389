#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The rule that guards saving and recording on the internal store: how full
// it is, and which warning a rise in usage earns. The figures come from the
// file system (statvfs); under a device root a stand-in may give them in the
// file "/sim/store-figures" instead, so that a test can fill the store.
class DiskUsage
{
public:
    // Blocks kept free for the system itself.
    static constexpr quint64 kReservedBlocks = 823974;

    struct Figures {
        quint64 blockSize = 0;
        quint64 blocks = 0;
        quint64 blocksAvailable = 0;
        quint64 files = 0;
        quint64 filesAvailable = 0;
    };

    // The internal store counts as mounted when a line of the mount table
    // begins with "/dev/mmcblk0p1".
    static bool internalStoreMounted(const QByteArray &mounts);
    // Reads "/proc/mounts" under the device root.
    static bool internalStoreMounted();

    // The stand-in's figures: lines "key value" (block_size, blocks,
    // blocks_available, files, files_available); nullopt unless all five are
    // there as unsigned numbers.
    static std::optional<Figures> parseFigures(const QByteArray &text);
    // The figures of the file system that holds devicePath; nullopt when the
    // query fails (errno tells why).
    static std::optional<Figures> figures(const QString &devicePath);

    // Used share 0 to 100: the larger of the block share above the reserve
    // and the file-slot share, in single precision, truncated. Available
    // blocks at or below the reserve, or no file slot, count as full.
    static int usedPercent(const Figures &figures);
    // Bytes that may still be written above the reserve; 0 without a file slot.
    static quint64 availableBytes(const Figures &figures);

    // The warning level of a usage: 1 (below 70) to 5 (98 and above).
    static int level(int percent);

    // What a check with warnings does for a usage and the level of the last
    // warning.
    struct Warning {
        std::optional<int> storeLevel; // the level to keep, when it changes
        QString text; // empty: nothing to show
    };
    static Warning warning(int percent, int storedLevel);

    // The error of a store that is missing or cannot be asked.
    static QString internalMemoryError();
};
