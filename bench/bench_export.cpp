// One stored file into a DICOM file (description, xml2dcm run, syncs) against
// the plain tools in the same run: the 1024 x 768 JPEG image against DCMTK's
// `img2dcm` on the same file, a 50 MB MP4 clip against `cp` of the same file
// followed by `sync`. The files lie in a device root made in a temporary
// folder beside the build, with the export tools of the stand-in.
#include "DicomMetadata.h"
#include "DicomWrapper.h"
#include "ExportTools.h"
#include "SavedMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

// The finished clip's whole size, 52,428,800 bytes. makeFiles subtracts the encoded clip from it
// and writes the rest as one box, so it must exceed that clip by at least the box's 8-byte header
// and stay below 4 GiB, the reach of the 32-bit length field.
constexpr qint64 kClipBytes = 50LL << 20;
const QString kData = QStringLiteral("/home/root/veltrin_data");

struct Files {
    // Made in the working folder and removed with everything in it when the Files object goes out
    // of scope.
    QTemporaryDir root{QDir::currentPath() + QStringLiteral("/bench_export_XXXXXX")};
    QString jpeg; // device paths
    QString mp4;
};

// Points at main's local object. host() dereferences it without a check, so it must be set for as
// long as benchmarks run.
Files *files = nullptr;

// The values of an image of Bella, as the extractor would give them.
class Values : public DicomMetadata
{
public:
    explicit Values(bool clip)
    {
        // Class, transfer syntax and modality switch together on clip, and the rows and columns
        // below repeat the sizes makeFiles gives its picture and clip. Change them together.
        m_SOPClassUID = clip ? QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.4.1")
                             : QStringLiteral("1.2.840.10008.5.1.4.1.1.7");
        m_SOPInstanceUID = QStringLiteral("1.2.276.0.7230010.3.1.4.1.2.3");
        m_TransferSyntax = clip ? QStringLiteral("1.2.840.10008.1.2.4.100") : QStringLiteral("1.2.840.10008.1.2.4.50");
        m_DatasetXferName = clip ? QStringLiteral("MPEG2 Main Profile at Main Level") : QStringLiteral("JPEG Baseline");
        m_SpecificCharacterSet = QStringLiteral("ISO_IR 100");
        m_Modality = clip ? QStringLiteral("HC") : QStringLiteral("US");
        m_PatientName = QStringLiteral("^Bella^^^");
        m_PatientId = QStringLiteral("B-17");
        m_StudyDate = QStringLiteral("20240307");
        m_StudyTime = QStringLiteral("090530");
        m_RowsValue = clip ? QStringLiteral("240") : QStringLiteral("768");
        m_ColumnsValue = clip ? QStringLiteral("320") : QStringLiteral("1024");
        // The doubled backslash is a C++ escape: the value holds a single one, DICOM's separator
        // between two values.
        m_PixelSpacingValue = QStringLiteral("0.250000\\0.250000");
    }
};

// No separator is added, so devicePath must begin with a slash.
QString host(const QString &devicePath)
{
    return files->root.path() + devicePath;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool makeFiles(Files &f)
{
    if (!f.root.isValid() || !sim::ExportTools::install(f.root.path()))
        return false;
    // Set before any DicomWrapper exists: convert hands the wrapper device paths, without the root
    // in front.
    qputenv("VELTRIN_ROOT", QFile::encodeName(f.root.path()));
    QDir().mkpath(f.root.path() + kData);
    f.jpeg = kData + QStringLiteral("/image.jpg");
    f.mp4 = kData + QStringLiteral("/clip.mp4");
    const QByteArray jpeg = sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(1024, 768)));
    if (jpeg.isEmpty() || !writeFile(f.root.path() + f.jpeg, jpeg))
        return false;
    // A real MPEG-2 clip, grown to 50 MB by a free box at its end: the
    // conversion embeds the file as it is.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString mp4 = f.root.path() + f.mp4;
    if (ffmpeg.isEmpty()
        || QProcess::execute(ffmpeg,
               {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2",
                   "-c:v", "mpeg2video", mp4})
            != 0)
        return false;
    QFile clip(mp4);
    if (!clip.open(QIODevice::Append))
        return false;
    // The box's total length, header included. A clip of 65,536 bytes leaves 52,363,264.
    const qint64 fill = kClipBytes - clip.size();
    QByteArray box(fill, Qt::Uninitialized);
    QRandomGenerator random(7);
    // The fixed seed gives the same filler in every run. The header is written over its first 8
    // bytes afterwards.
    random.fillRange(reinterpret_cast<quint32 *>(box.data()), fill / 4);
    // An MP4 box begins with its length, highest byte first: 52,363,264 is 0x031F0000, stored as
    // 03 1F 00 00.
    box[0] = char((fill >> 24) & 0xff);
    box[1] = char((fill >> 16) & 0xff);
    box[2] = char((fill >> 8) & 0xff);
    box[3] = char(fill & 0xff);
    // Four bytes replace four, so the box keeps the length just stored.
    box.replace(4, 4, "free");
    return clip.write(box) == box.size();
}

void convert(benchmark::State &state, const QString &source, bool clip)
{
    const Values values(clip);
    DicomWrapper wrapper;
    for (auto _ : state) {
        // Reset in each pass, because after the call it is read as the path of the file that was
        // made.
        QString output = source;
        if (!wrapper.convertToDicom(source, output, values))
            state.SkipWithError("conversion failed");
        // Removal stays outside the timing, and the next pass again creates its file anew.
        state.PauseTiming();
        QFile::remove(host(output));
        state.ResumeTiming();
    }
    // The size of the stored file, not of the DICOM file made from it.
    state.counters["MB"] = double(QFileInfo(host(source)).size()) / (1 << 20);
}

void BM_ConvertJpeg(benchmark::State &state)
{
    convert(state, files->jpeg, false);
}

void BM_Img2dcmJpeg(benchmark::State &state)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("img2dcm"));
    if (tool.isEmpty()) {
        // Returning before the loop gives up this row alone; the other benchmarks still run.
        state.SkipWithError("img2dcm not installed");
        return;
    }
    const QString output = host(kData + QStringLiteral("/img2dcm.dcm"));
    for (auto _ : state) {
        if (QProcess::execute(tool, {host(files->jpeg), output}) != 0)
            state.SkipWithError("img2dcm failed");
        state.PauseTiming();
        QFile::remove(output);
        state.ResumeTiming();
    }
}

void BM_ConvertMp4(benchmark::State &state)
{
    convert(state, files->mp4, true);
}

void BM_CpSyncMp4(benchmark::State &state)
{
    const QString output = host(kData + QStringLiteral("/copy.mp4"));
    for (auto _ : state) {
        // The sync that follows flushes every file system, so other programs' unwritten data
        // counts in this row too.
        if (QProcess::execute(QStringLiteral("cp"), {host(files->mp4), output}) != 0)
            state.SkipWithError("cp failed");
        ::sync();
        state.PauseTiming();
        QFile::remove(output);
        state.ResumeTiming();
    }
}

// Wall-clock time, because child processes do much of the work and their processor time is not
// counted as this program's.
BENCHMARK(BM_ConvertJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Img2dcmJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CpSyncMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The DICOM module lies beside the front end, not beside this program.
    if (qEnvironmentVariableIsEmpty("VELTRIN_MODULE_DIR"))
        qputenv("VELTRIN_MODULE_DIR", VELTRIN_DICOM_MODULE_DIR);
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argc and argv.
    benchmark::Initialize(&argc, argv);
    Files f;
    files = &f;
    if (!makeFiles(f)) {
        std::fprintf(stderr, "bench_export: cannot make the files (ffmpeg and xml2dcm needed)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared before f is destroyed on return, which removes the folder.
    files = nullptr;
    return 0;
}
