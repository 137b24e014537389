// The preview readers on files as the control-manager stand-in saves them
// from an 800 x 600 screen: a JPEG image read and decoded, an AVI clip's
// preview chunk found and decoded, an MP4 clip's cover art fetched and
// decoded; and decodeJpegImage against libjpeg-turbo's own tjDecompress2 on
// the same JPEG bytes (turbojpeg is a yardstick here, never linked into the
// product).
#include "PreviewReaders.h"
#include "SavedMedia.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <vector>

namespace {

const QSize kScreen(800, 600);

struct Files {
    QTemporaryDir dir;
    QByteArray jpeg;
    QString image, avi, mp4;
};

Files *files = nullptr;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The stand-in's saves, without its sockets: an image with its record, clips
// with the preview and record the unit appends.
bool makeFiles(Files &f)
{
    const QImage picture = sim::SavedMedia::syntheticScan(kScreen);
    const QByteArray record = QByteArrayLiteral("Metadat1PATIENT_NAME=Rex`") + '\0';
    f.jpeg = sim::SavedMedia::encodeJpeg(picture);
    f.image = f.dir.filePath(QStringLiteral("image.jpg"));
    f.avi = f.dir.filePath(QStringLiteral("clip.avi"));
    f.mp4 = f.dir.filePath(QStringLiteral("clip.mp4"));
    QString error;
    const bool ok = f.dir.isValid() && writeFile(f.image, sim::SavedMedia::encodeJpeg(picture, record))
        && sim::SavedMedia::encodeClip(picture, f.avi, "avi", &error)
        && sim::SavedMedia::appendAviChunks(f.avi, f.jpeg, record)
        && sim::SavedMedia::encodeClip(picture, f.mp4, "mp4", &error) && sim::SavedMedia::tagMp4(f.mp4, f.jpeg, record);
    if (!ok)
        std::fprintf(stderr, "bench_previews: cannot make the files: %s\n", qPrintable(error));
    return ok;
}

void BM_LoadJpegFile(benchmark::State &state)
{
    for (auto _ : state) {
        QImage image;
        if (!Preview::loadJpegFile(files->image, image))
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_LoadJpegFile)->Unit(benchmark::kMicrosecond);

void BM_ExtractAviPreview(benchmark::State &state)
{
    for (auto _ : state) {
        QImage image;
        if (!Preview::extractAviPreview(files->avi, image))
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ExtractAviPreview)->Unit(benchmark::kMicrosecond);

void BM_ExtractMp4Preview(benchmark::State &state)
{
    for (auto _ : state) {
        QImage image;
        if (!Preview::extractMp4Preview(files->mp4, image))
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ExtractMp4Preview)->Unit(benchmark::kMicrosecond);

void BM_DecodeJpegImage(benchmark::State &state)
{
    const auto *data = reinterpret_cast<const uchar *>(files->jpeg.constData());
    for (auto _ : state) {
        QImage image;
        if (!Preview::decodeJpegImage(data, size_t(files->jpeg.size()), image))
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodeJpegImage)->Unit(benchmark::kMicrosecond);

// The same bytes to the same RGB rows through TurboJPEG, into a buffer
// allocated each time as decodeJpegImage allocates its image.
void BM_TurboJpegDecompress(benchmark::State &state)
{
    tjhandle handle = tjInitDecompress();
    auto *data = reinterpret_cast<const unsigned char *>(files->jpeg.constData());
    const auto size = static_cast<unsigned long>(files->jpeg.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!handle || tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colourspace) != 0) {
        state.SkipWithError("no header");
        return;
    }
    for (auto _ : state) {
        std::vector<unsigned char> rgb(size_t(width) * height * 3);
        if (tjDecompress2(handle, data, size, rgb.data(), width, width * 3, height, TJPF_RGB, 0) != 0)
            state.SkipWithError("no picture");
        benchmark::DoNotOptimize(rgb.data());
    }
    tjDestroy(handle);
}
BENCHMARK(BM_TurboJpegDecompress)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The MP4 module lies beside the front end, not beside this program.
    if (qEnvironmentVariableIsEmpty("VELTRIN_MODULE_DIR"))
        qputenv("VELTRIN_MODULE_DIR", VELTRIN_MP4_MODULE_DIR);
    QCoreApplication app(argc, argv);
    Files f;
    if (!makeFiles(f))
        return 1;
    files = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
