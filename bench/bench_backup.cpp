// The backup copy (BackupRestoreThread: every file copied into a folder
// beside the target, one flush of the file system, the folder renamed into
// place, a second flush) followed by `sync`, against `cp -r` of the same tree
// followed by `sync`, same disk, same run: 2,000 images of 200 KB in 20
// folders, and 20 clips of 50 MB. The data lies in a temporary folder beside
// the build, removed at the end.
//
// A backup run ends with its progress at 100 for at least 250 ms, counted
// from the end of the copy, as on the unit; the flushes and renames run
// within that time, and the rows include it. The counter copied_ms is the
// part of the same runs up to the end of the copy.
#include "BackupRestoreThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

struct Tree {
    QString source;
    qint64 bytes = 0;
};

QTemporaryDir *root = nullptr;
Tree images;
Tree clips;

bool makeTree(Tree &tree, const QString &name, int files, int folders, qint64 size, const QString &suffix)
{
    tree.source = root->path() + QLatin1Char('/') + name;
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(13);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    for (int i = 0; i < files; ++i) {
        const QString folder = tree.source + QStringLiteral("/folder%1").arg(i % folders, 2, 10, QLatin1Char('0'));
        if (!QDir().mkpath(folder))
            return false;
        bytes[0] = char(i & 0xff); // no two files alike
        QFile out(folder + QStringLiteral("/%1%2%3").arg(name).arg(i, 4, 10, QLatin1Char('0')).arg(suffix));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
    }
    tree.bytes = files * size;
    ::sync();
    return true;
}

// The stick's mount folder, as the device root's mount table lists it.
const QString kStick = QStringLiteral("/media/sda1");

QString freshTarget(const char *name)
{
    const QString target = root->path() + kStick + QStringLiteral("/target_") + QLatin1String(name);
    QDir(target).removeRecursively();
    QDir(target + QStringLiteral(".incomplete")).removeRecursively();
    ::sync();
    return target;
}

void backup(benchmark::State &state, const Tree &tree)
{
    BackupRestoreThread thread;
    QElapsedTimer clock;
    // The last progress step marks the end of the copy. Read after wait(),
    // which orders it after the thread's write.
    qint64 copiedNs = 0;
    QObject::connect(
        &thread, &BackupRestoreThread::progress, &thread,
        [&](int percent) {
            if (percent == 100)
                copiedNs = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    double copiedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("backup");
        copiedNs = 0;
        state.ResumeTiming();
        clock.start();
        thread.setData(tree.source, target + QLatin1Char('/'), true);
        thread.start();
        thread.wait();
        ::sync(); // as the run ends
        if (thread.errorCode() != BackupRestoreThread::NoError || copiedNs == 0)
            state.SkipWithError("backup failed");
        copiedMs += double(copiedNs) / 1e6;
    }
    state.counters["copied_ms"] = benchmark::Counter(copiedMs, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * tree.bytes);
}

void cpSync(benchmark::State &state, const Tree &tree)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("cp");
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), tree.source, target}) != 0)
            state.SkipWithError("cp failed");
        ::sync();
    }
    state.SetBytesProcessed(state.iterations() * tree.bytes);
}

void BM_BackupImages(benchmark::State &state)
{
    backup(state, images);
}
void BM_CpRecursiveSyncImages(benchmark::State &state)
{
    cpSync(state, images);
}
void BM_BackupClips(benchmark::State &state)
{
    backup(state, clips);
}
void BM_CpRecursiveSyncClips(benchmark::State &state)
{
    cpSync(state, clips);
}

} // namespace

BENCHMARK(BM_BackupImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CpRecursiveSyncImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BackupClips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CpRecursiveSyncClips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    root = new QTemporaryDir(QDir::currentPath() + QStringLiteral("/bench_backup_XXXXXX"));
    qputenv("VELTRIN_ROOT", QFile::encodeName(root->path()));
    QDir().mkpath(root->path() + kStick);
    QDir().mkpath(root->path() + QStringLiteral("/proc/self"));
    QFile table(root->path() + QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::WriteOnly) || table.write("/dev/sda1 /media/sda1 vfat rw 0 0\n") <= 0)
        return 1;
    table.close();
    if (!root->isValid() || !makeTree(images, QStringLiteral("image"), 2000, 20, 200 * 1024, QStringLiteral(".jpg"))
        || !makeTree(clips, QStringLiteral("clip"), 20, 4, 50LL << 20, QStringLiteral(".mp4"))) {
        delete root;
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete root; // the data goes with it
    return 0;
}
