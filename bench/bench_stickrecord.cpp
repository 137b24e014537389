// An export run of 500 stored images (20 MB, 20 patients) from a unit of
// 2,000 patients, whole (plan, names record, copies, flushes), onto a stick
// whose names record lists 50,000 names (2,000 patients of 25 images, all
// on the stick), against the same run onto an empty stick; once with names
// new to the stick (the record is put back between iterations) and once
// with the names the stick holds from the run before. The record's work is
// meant to be once per run and in proportion to the run and the record:
// the run onto the full stick stays within 1.5 times the one onto the
// empty stick. Same disk, same run; the device root is a temporary folder
// beside the build, whose mount table lists the stick's folder. With
// VELTRIN_BENCH_ON_FAT=1 the whole benchmark runs inside the user-mode kernel
// of the real-FAT tests, the stick a real vfat stick of 256 MiB.
#include "StickNameRecord.h"
#include "TransferFiles.h"

#include "BootEnvironment.h"
#include "FatStick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int kUnitPatients = 2000;
constexpr int kStickPatients = 2000;
constexpr int kImagesEach = 25;
constexpr int kExportedPatients = 20;
constexpr qint64 kImageBytes = 40 * 1000;

QTemporaryDir *root = nullptr;
const QString kStick = QStringLiteral("/media/sda1");
// The unit's serial number, which the stick's record names.
const QString kSerial = QStringLiteral("SN0042");
QStringList exported; // device paths
QByteArray fullRecord;

QString host(const QString &device)
{
    return root->path() + device;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The unit's patients, the exported ones' images with bytes of their own.
bool makeUnit()
{
    QByteArray bytes(kImageBytes, Qt::Uninitialized);
    QRandomGenerator random(17);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), kImageBytes / 4);
    for (int patient = 0; patient < kUnitPatients; ++patient) {
        const QString folder = QStringLiteral("/home/root/veltrin_data/Patients/Patient %1/S1").arg(patient);
        if (!QDir().mkpath(host(folder)))
            return false;
        if (patient >= kExportedPatients)
            continue;
        for (int image = 0; image < kImagesEach; ++image) {
            const QString path = folder + QStringLiteral("/scan_%1.jpg").arg(image, 4, 10, QLatin1Char('0'));
            bytes[0] = char(patient);
            bytes[1] = char(image);
            if (!writeFile(host(path), bytes))
                return false;
            exported << path;
        }
    }
    return true;
}

// The stick's earlier patients (names the unit does not hold), each image
// empty, and the record of all of them.
bool fillStick()
{
    StickNameRecord record;
    record.setUnit(kSerial);
    record.set(QStringLiteral("Patients"), QStringLiteral("Patients"), true);
    for (int patient = 0; patient < kStickPatients; ++patient) {
        const QString folder = QStringLiteral("Patients/Earlier_%1").arg(patient);
        record.set(folder, QStringLiteral("Earlier %1").arg(patient), true);
        record.set(folder + QStringLiteral("/S1"), QStringLiteral("S1"), true);
        if (!QDir().mkpath(host(kStick + QLatin1Char('/') + folder + QStringLiteral("/S1"))))
            return false;
        for (int image = 0; image < kImagesEach; ++image) {
            const QString name = QStringLiteral("scan_%1.jpg").arg(image, 4, 10, QLatin1Char('0'));
            const QString path = folder + QStringLiteral("/S1/") + name;
            record.set(path, name, false);
            QFile file(host(kStick + QLatin1Char('/') + path));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    fullRecord = record.text();
    ::sync();
    return true;
}

void emptyStick()
{
    QDir(host(kStick)).removeRecursively();
    QDir().mkpath(host(kStick));
}

// The exported patients gone from the stick again, the record as before.
void resetFullStick()
{
    for (int patient = 0; patient < kExportedPatients; ++patient)
        QDir(host(kStick + QStringLiteral("/Patients/Patient_%1").arg(patient))).removeRecursively();
    writeFile(host(kStick + QLatin1Char('/') + StickNameRecord::fileName()), fullRecord);
}

bool run()
{
    TransferFiles worker(exported, ExportTransfer::UsbTransfer, false, PacsServer::ConnectionParams());
    worker.setUsbFolder(kStick);
    bool success = false;
    QObject::connect(
        &worker, &TransferFiles::successDialog, &worker, [&] { success = true; }, Qt::DirectConnection);
    worker.startTransferring();
    return success;
}

void BM_ExportOntoEmptyStick(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        emptyStick();
        ::sync();
        state.ResumeTiming();
        if (!run())
            state.SkipWithError("export failed");
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes * exported.size());
}

void BM_ExportOntoStickOf50000NamesNew(benchmark::State &state)
{
    emptyStick();
    if (!fillStick())
        state.SkipWithError("cannot fill the stick");
    for (auto _ : state) {
        state.PauseTiming();
        resetFullStick();
        ::sync();
        state.ResumeTiming();
        if (!run())
            state.SkipWithError("export failed");
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes * exported.size());
}

void BM_ExportOntoStickOf50000NamesAgain(benchmark::State &state)
{
    resetFullStick();
    if (!run())
        state.SkipWithError("export failed");
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        if (!run())
            state.SkipWithError("export failed");
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes * exported.size());
}

} // namespace

BENCHMARK(BM_ExportOntoEmptyStick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportOntoStickOf50000NamesNew)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportOntoStickOf50000NamesAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    const bool onFat = qEnvironmentVariableIntValue("VELTRIN_BENCH_ON_FAT") == 1;
    if (onFat) {
        const int host = FatStick::runInsideUserModeLinux(argc, argv);
        if (host >= 0)
            return host;
    }
    QCoreApplication app(argc, argv);
    root = new QTemporaryDir(QDir::currentPath() + QStringLiteral("/bench_stickrecord_XXXXXX"));
    qputenv("VELTRIN_ROOT", QFile::encodeName(root->path()));
    const sim::BootEnvironment boot(root->path());
    if (!root->isValid() || !writeFile(host(QStringLiteral("/proc/self/mounts")), "/dev/sda1 /media/sda1 vfat rw 0 0\n")
        || !boot.install() || !boot.set(QStringLiteral("serialId"), kSerial) || !makeUnit()) {
        delete root;
        return 1;
    }
    FatStick::Stick stick;
    if (onFat) {
        FatStick::Format format;
        format.sizeMiB = 256;
        if (!stick.insert(host(kStick), format)) {
            fprintf(stderr, "%s\n", qPrintable(stick.error()));
            delete root;
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (onFat)
        stick.remove();
    delete root; // the data goes with it
    return 0;
}
