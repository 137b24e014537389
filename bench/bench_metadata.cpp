// The patient-data rewrite of a stored file against the plain copy of the
// same file, in the same run: a 100 MB AVI clip and a 100 MB MP4 clip against
// `cp`, a 2 MB JPEG image against `jpegtran -copy all`. The rewrite's figure
// includes its copy beside the original, the fsync and the rename; the
// references write their copy without flushing it. The big files are made in
// a temporary folder beside the build and removed at the end.
#include "MediaMetadata.h"
#include "SavedMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr qint64 kClipBytes = 100LL << 20;
const QByteArray kRecord =
    QByteArrayLiteral("Metadat1SCAN_MODE=B`DEPTH=12`PATIENT_NAME=Old`PATIENT_DIRECTORY=Old_1`") + '\0';

struct Files {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench_metadata_XXXXXX")};
    QString avi, mp4, jpeg, copy;
};

Files *files = nullptr;

PatientQuery::Result patient()
{
    PatientQuery::Result p;
    p.idKey = QStringLiteral("42");
    p.name = QStringLiteral("Rex");
    p.owner = QStringLiteral("Smith");
    p.species = QStringLiteral("Canine");
    p.weight = QStringLiteral("23.5");
    return p;
}

QByteArray noise(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A real clip of ffmpeg's whose movie-data atom is grown to 100 MB: the
// sample offsets still point into its start, so the clip stays valid.
bool makeMp4(const QString &path, const QByteArray &preview)
{
    QString error;
    const QString small = path + QStringLiteral(".small");
    if (!sim::SavedMedia::encodeClip(sim::SavedMedia::syntheticScan(QSize(320, 240)), small, "mp4", &error))
        return false;
    QFile in(small);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    QByteArray out;
    qint64 at = 0;
    while (at + 8 <= bytes.size()) {
        const qint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
        if (size < 8)
            return false;
        if (bytes.mid(at + 4, 4) == "mdat") {
            QByteArray payload = bytes.mid(at + 8, size - 8);
            payload += noise(kClipBytes - payload.size());
            char header[4];
            qToBigEndian<quint32>(quint32(payload.size() + 8), header);
            out += QByteArray(header, 4) + "mdat" + payload;
        } else {
            out += bytes.mid(at, size);
        }
        at += size;
    }
    QFile::remove(small);
    return writeFile(path, out) && sim::SavedMedia::tagMp4(path, preview, kRecord);
}

bool makeFiles(Files &f)
{
    if (!f.dir.isValid())
        return false;
    f.avi = f.dir.filePath(QStringLiteral("clip.avi"));
    f.mp4 = f.dir.filePath(QStringLiteral("clip.mp4"));
    f.jpeg = f.dir.filePath(QStringLiteral("image.jpg"));
    f.copy = f.dir.filePath(QStringLiteral("copy"));
    const QByteArray preview = sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(160, 120)));
    // The movie data of the RIFF chunk is filler: the rewrite never reads it.
    char size[4];
    qToLittleEndian<quint32>(quint32(kClipBytes + 4), size);
    if (!writeFile(f.avi, QByteArray("RIFF") + QByteArray(size, 4) + "AVI " + noise(kClipBytes))
        || !sim::SavedMedia::appendAviChunks(f.avi, preview, kRecord) || !makeMp4(f.mp4, preview))
        return false;
    // A picture of noise so that the JPEG weighs about 2 MB.
    QImage picture(2000, 1400, QImage::Format_RGB32);
    const QByteArray pixels = noise(qint64(picture.sizeInBytes()));
    std::memcpy(picture.bits(), pixels.constData(), size_t(pixels.size()));
    return writeFile(f.jpeg, sim::SavedMedia::encodeJpeg(picture, kRecord));
}

void rewrite(
    benchmark::State &state, bool (*update)(const QString &, const PatientQuery::Result &), const QString &path)
{
    const PatientQuery::Result who = patient();
    for (auto _ : state)
        if (!update(path, who))
            state.SkipWithError("rewrite failed");
    state.counters["MB"] = double(QFileInfo(path).size()) / (1 << 20);
}

void reference(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    const QString tool = QStandardPaths::findExecutable(program);
    if (tool.isEmpty()) {
        state.SkipWithError("tool not installed");
        return;
    }
    for (auto _ : state) {
        QFile::remove(files->copy);
        if (QProcess::execute(tool, arguments) != 0)
            state.SkipWithError("tool failed");
    }
}

void BM_RewriteAvi(benchmark::State &state)
{
    rewrite(state, MediaMetadata::updateAviMetadata, files->avi);
}

void BM_CpAvi(benchmark::State &state)
{
    reference(state, QStringLiteral("cp"), {files->avi, files->copy});
}

void BM_RewriteMp4(benchmark::State &state)
{
    rewrite(state, MediaMetadata::updateMp4Metadata, files->mp4);
}

void BM_CpMp4(benchmark::State &state)
{
    reference(state, QStringLiteral("cp"), {files->mp4, files->copy});
}

void BM_RewriteJpeg(benchmark::State &state)
{
    rewrite(state, MediaMetadata::updateImageMetadata, files->jpeg);
}

void BM_JpegtranJpeg(benchmark::State &state)
{
    reference(state, QStringLiteral("jpegtran"),
        {QStringLiteral("-copy"), QStringLiteral("all"), QStringLiteral("-outfile"), files->copy, files->jpeg});
}

BENCHMARK(BM_RewriteAvi)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CpAvi)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RewriteMp4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CpMp4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RewriteJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegtranJpeg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The MP4 module lies beside the front end, not beside this program.
    if (qEnvironmentVariableIsEmpty("VELTRIN_MODULE_DIR"))
        qputenv("VELTRIN_MODULE_DIR", VELTRIN_MP4_MODULE_DIR);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Files f;
    if (!makeFiles(f)) {
        std::fprintf(stderr, "bench_metadata: cannot make the files (ffmpeg needed)\n");
        return 1;
    }
    files = &f;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    files = nullptr;
    return 0;
}
