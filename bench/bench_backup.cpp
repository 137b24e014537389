// The backup copy (BackupRestoreThread: one 64 KiB buffer per file, into a
// folder beside the target that takes its name when complete) followed by
// `sync`, against `cp -r` of the same tree followed by `sync`, same disk,
// same run: 2,000 files of 250 KB (500 MB) in 20 folders. The data lies in
// a temporary folder beside the build, removed at the end.
#include "BackupRestoreThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

QTemporaryDir *root = nullptr;
QString source;
constexpr int kFolders = 20;
constexpr int kFiles = 2000;
constexpr qint64 kFileSize = 250 * 1024;

bool makeTree()
{
    source = root->path() + QStringLiteral("/source");
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    QRandomGenerator random(13);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), kFileSize / 4);
    for (int i = 0; i < kFiles; ++i) {
        const QString folder = source + QStringLiteral("/folder%1").arg(i % kFolders, 2, 10, QLatin1Char('0'));
        if (!QDir().mkpath(folder))
            return false;
        bytes[0] = char(i & 0xff); // no two files alike
        QFile out(folder + QStringLiteral("/file%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
    }
    ::sync();
    return true;
}

QString freshTarget(const char *name)
{
    const QString target = root->path() + QStringLiteral("/target_") + QLatin1String(name);
    QDir(target).removeRecursively();
    QDir(target + QStringLiteral(".incomplete")).removeRecursively();
    ::sync();
    return target;
}

void BM_BackupCopy(benchmark::State &state)
{
    BackupRestoreThread thread;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("backup");
        state.ResumeTiming();
        thread.setData(source, target + QLatin1Char('/'), true);
        thread.start();
        thread.wait();
        ::sync(); // as the run ends
        if (thread.errorCode() != BackupRestoreThread::NoError)
            state.SkipWithError("backup failed");
    }
    state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

void BM_CpRecursiveSync(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("cp");
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), source, target}) != 0)
            state.SkipWithError("cp failed");
        ::sync();
    }
    state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

} // namespace

// The thread's own end (a 250 ms pause after the last progress step) is
// part of each backup run, as on the unit.
BENCHMARK(BM_BackupCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CpRecursiveSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qunsetenv("VELTRIN_ROOT");
    root = new QTemporaryDir(QDir::currentPath() + QStringLiteral("/bench_backup_XXXXXX"));
    if (!root->isValid() || !makeTree()) {
        delete root;
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete root; // the data goes with it
    return 0;
}
