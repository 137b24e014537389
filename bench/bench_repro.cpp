// One row added to a reproduction results file of 5,000 rows (old file plus
// the row written beside it, synced, renamed over it) against a bare append
// of the same row with fsync, in the same run.

#include "ReproResultsFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Built once before main, so both benchmarks write exactly the same bytes and differ only in how
// the row reaches the disk.
const QByteArray kRow = ReproResultsFile::row({QStringLiteral("14:02:11"), QStringLiteral("982000123456789"),
    QString(), QStringLiteral("Group 2"), QStringLiteral("5001"), QStringLiteral("5001"),
    QStringLiteral("982000123456789_Group 2_0.jpg")});

QByteArray fiveThousandRows()
{
    QByteArray bytes = ReproResultsFile::header(
        QStringLiteral("Vet Clinic"), QStringLiteral("2019Mar05_14.30"), QStringLiteral("North"));
    for (int i = 0; i < 5000; ++i)
        bytes += kRow;
    return bytes;
}

// Truncates before writing, so a repeated call puts the file back to the header and 5,000 rows,
// whatever was added since.
void seed(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(fiveThousandRows());
}
} // namespace

static void BM_ResultsRowInPlace(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("North.csv"));
    seed(path);
    const QByteArray header;
    for (auto _ : state) {
        if (!ReproResultsFile::append(path, header, kRow))
            state.SkipWithError("append failed");
        // Each iteration adds one row, so without this reset a run of 1,000 iterations would end
        // on a file of 6,000 rows. The rewrite is kept out of the measured time.
        state.PauseTiming();
        seed(path);
        state.ResumeTiming();
    }
}
// Wall-clock time, because waiting for the disk uses hardly any CPU time.
BENCHMARK(BM_ResultsRowInPlace)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_BareAppendWithFsync(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("North.csv"));
    seed(path);
    for (auto _ : state) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        // The checks stop at the first failure, so a failed open never reaches write or fsync. A
        // short write counts as a failure too.
        if (fd < 0 || ::write(fd, kRow.constData(), size_t(kRow.size())) != kRow.size() || ::fsync(fd) != 0)
            state.SkipWithError("append failed");
        if (fd >= 0)
            ::close(fd);
        state.PauseTiming();
        seed(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareAppendWithFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
