#pragma once

#include <QtGlobal>

#include <functional>

// The one copier of stored files: a range of one open file onto the end of
// another, by the kernel where both ends allow it (no bytes through this
// process; a reflink where the file system offers one), else by a plain read
// and write loop from the same offset, which also tells a failed read from a
// failed write. Interrupted calls are retried and short writes continued.
// Every block asks the fault seam (FileFaults) first.
namespace FileCopy {

// The block of the plain loop, and the least the kernel is given at a time.
constexpr qint64 BlockSize = 65536;

// How much the kernel gets in one call when progress is shown for total
// bytes: a call is a round trip through its pipe machinery, so as much as a
// percent of the whole, never so much that a percent is skipped.
qint64 chunkFor(qint64 total);

enum class Side { None, Read, Write };

struct Result {
    bool ok = true;
    // Which end failed; a read that ends before length (the source cut
    // short) is a Read failure with error 0.
    Side side = Side::None;
    int error = 0;
    qint64 copied = 0;
};

struct Options {
    qint64 chunk = BlockSize; // bytes per kernel call (chunkFor)
    // Called after each block with the bytes copied so far.
    std::function<void(qint64 copied)> progress;
    // Starts each block's write-back at once, so that a flush before a
    // rename overlaps the copy instead of following it.
    bool startWriteBack = false;
};

// Copies length bytes of from, starting at offset (from's own position is
// neither used nor moved), onto to at its current position.
Result copy(int from, qint64 offset, qint64 length, int to, const Options &options = Options());

} // namespace FileCopy
