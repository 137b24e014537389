#include "FileCopy.h"

#include "FileFaults.h"
#include "StagedFiles.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using FileFaults::injected;
using Step = FileFaults::Step;

namespace FileCopy {

namespace {
// The plain loop's buffer: on the heap, and only in threads that copy (a
// buffer in static thread storage would be reserved in every thread).
constexpr qint64 kPlainBlock = qint64(1) << 20;

Result failure(Result result, Side side, int error)
{
    result.ok = false;
    result.side = side;
    result.error = error;
    return result;
}

} // namespace

qint64 chunkFor(qint64 total)
{
    return std::max<qint64>(BlockSize, total / 100);
}

Result copy(int from, qint64 offset, qint64 length, int to, const Options &options)
{
    Result result;
    off64_t in = offset;
    off64_t out = ::lseek(to, 0, SEEK_CUR);
    const qint64 chunk = std::max<qint64>(1, options.chunk);
    bool kernelCopy = true;
    static thread_local QByteArray buffer;
    while (result.copied < length) {
        const qint64 left = length - result.copied;
        ssize_t done = 0;
        if (kernelCopy) {
            if (injected(Step::Read, from) || injected(Step::Write, to)) {
                // A failure the seam makes is told as the plain loop tells it.
                kernelCopy = false;
                continue;
            }
            done = ::copy_file_range(from, &in, to, nullptr, size_t(std::min(chunk, left)), 0);
            if (done < 0) {
                // Whatever the kernel refused, the plain loop tries again at
                // the same offsets and says which end failed.
                if (errno != EINTR)
                    kernelCopy = false;
                continue;
            }
            if (done == 0)
                return failure(result, Side::Read, 0);
        } else {
            if (buffer.size() < kPlainBlock)
                buffer.resize(int(kPlainBlock));
            if (injected(Step::Read, from))
                return failure(result, Side::Read, errno);
            done = ::pread(from, buffer.data(), size_t(std::min(kPlainBlock, left)), in);
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0)
                return failure(result, Side::Read, errno);
            if (done == 0)
                return failure(result, Side::Read, 0);
            if (const int error = StagedFiles::writeAll(to, buffer.constData(), done))
                return failure(result, Side::Write, error);
            in += done;
        }
        if (options.startWriteBack && out >= 0)
            ::sync_file_range(to, out, done, SYNC_FILE_RANGE_WRITE);
        out += done;
        result.copied += done;
        if (options.progress)
            options.progress(result.copied);
    }
    return result;
}

} // namespace FileCopy
