// The USB copy of an export run (ExportUSB: every file copied under a
// temporary name through the stick's held folder, one flush of the file
// system, the renames, a second flush of the file system) against `cp` of the same
// files followed by `sync`, same disk, same run: 20 clips of 50 MB and 2,000
// images of 200 KB. The data lies in a temporary folder beside the build,
// which is the device root (its mount table lists the stick's folder),
// removed at the end.
#include "DeviceRoot.h"
#include "ExportUSB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

struct Set {
    QString source;
    QStringList files; // file names in source
};

QTemporaryDir *root = nullptr;
Set clips;
Set images;

bool makeSet(Set &set, const QString &name, int count, qint64 size, const QString &suffix)
{
    set.source = root->path() + QLatin1Char('/') + name;
    if (!QDir().mkpath(set.source))
        return false;
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(11);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    for (int i = 0; i < count; ++i) {
        const QString file = QStringLiteral("%1_%2%3").arg(name).arg(i, 4, 10, QLatin1Char('0')).arg(suffix);
        bytes[0] = char(i & 0xff); // no two files alike
        QFile out(set.source + QLatin1Char('/') + file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        set.files << file;
    }
    ::sync();
    return true;
}

// The stick's mount folder, as the mount table lists it.
const QString kStick = QStringLiteral("/media/sda1");

QString freshTarget(const char *name)
{
    const QString target = root->path() + kStick + QStringLiteral("/target_") + QLatin1String(name);
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    ::sync();
    return target;
}

void exportUsb(benchmark::State &state, const Set &set)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("export");
        const QString device = DeviceRoot::devicePath(target);
        const QString source = DeviceRoot::devicePath(set.source);
        state.ResumeTiming();
        ExportUSB usb{MountedFolder(root->path() + kStick)};
        for (const QString &file : set.files) {
            if (!usb.Export(source + QLatin1Char('/') + file, device + QLatin1Char('/') + file))
                state.SkipWithError("export failed");
        }
        // The run's end: everything on the disk, as sync leaves cp's copies.
        if (usb.finish() != 0)
            state.SkipWithError("export failed");
        bytes += QFileInfo(set.source + QLatin1Char('/') + set.files.first()).size() * set.files.size();
    }
    state.SetBytesProcessed(bytes);
}

void cpSync(benchmark::State &state, const Set &set)
{
    qint64 bytes = 0;
    QStringList args;
    for (const QString &file : set.files)
        args << set.source + QLatin1Char('/') + file;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("cp");
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), args + QStringList{target}) != 0)
            state.SkipWithError("cp failed");
        ::sync();
        bytes += QFileInfo(args.first()).size() * set.files.size();
    }
    state.SetBytesProcessed(bytes);
}

void BM_ExportUsbClips(benchmark::State &state) { exportUsb(state, clips); }
void BM_CpSyncClips(benchmark::State &state) { cpSync(state, clips); }
void BM_ExportUsbImages(benchmark::State &state) { exportUsb(state, images); }
void BM_CpSyncImages(benchmark::State &state) { cpSync(state, images); }

} // namespace

BENCHMARK(BM_ExportUsbClips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CpSyncClips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ExportUsbImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CpSyncImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    root = new QTemporaryDir(QDir::currentPath() + QStringLiteral("/bench_usbcopy_XXXXXX"));
    qputenv("VELTRIN_ROOT", QFile::encodeName(root->path()));
    QDir().mkpath(root->path() + QStringLiteral("/proc/self"));
    QFile table(root->path() + QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::WriteOnly) || table.write("/dev/sda1 /media/sda1 vfat rw 0 0\n") <= 0)
        return 1;
    table.close();
    if (!root->isValid() || !makeSet(clips, QStringLiteral("clip"), 20, 50LL << 20, QStringLiteral(".mp4"))
        || !makeSet(images, QStringLiteral("image"), 2000, 200 * 1024, QStringLiteral(".jpg"))) {
        delete root;
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete root; // the data goes with it
    return 0;
}
