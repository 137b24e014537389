// The file-browser field on a folder of 10,000 stored files (JPEG images,
// AVI and MP4 clips as the control-manager stand-in's writers save them): from
// refreshView to the first frame the dialog window paints, and a highlight
// move to its frame, against QDir::entryInfoList of the same folder in the
// same run. Every benchmark also reports how many files were opened for a
// preview while it ran: none, since a preview waits for the highlight to
// rest. Offscreen platform; the control-manager stand-in on its fixed port
// (the field reads the current patient): run it alone.
#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "DeviceRoot.h"
#include "FileSystemField.h"
#include "SavedMedia.h"
#include "Settings.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kFiles = 10000;
const QString kFolder = QStringLiteral("/home/root/veltrin_data/Patients/Rex/2026Dec12_09.30");

QWidget *g_window = nullptr;
FileSystemField *g_field = nullptr;
bool g_painted = false;

// Notes the folder list's first paint after a change.
class PaintWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            g_painted = true;
        return false;
    }
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One file of each kind made by the stand-in's writers, then copied under the
// names a day of scanning gives; copies keep the set-up short and every file
// is a real one of its kind. A small screen keeps the folder at about 200 MB:
// listing never reads a file's content.
bool makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QImage picture = sim::SavedMedia::syntheticScan(QSize(160, 120));
    const QByteArray record = QByteArrayLiteral("Metadat1PATIENT_NAME=Rex`") + '\0';
    const QByteArray preview = sim::SavedMedia::encodeJpeg(picture);
    QTemporaryDir made;
    const QString avi = made.filePath(QStringLiteral("clip.avi"));
    const QString mp4 = made.filePath(QStringLiteral("clip.mp4"));
    QString error;
    if (!sim::SavedMedia::encodeClip(picture, avi, "avi", &error)
        || !sim::SavedMedia::appendAviChunks(avi, preview, record)
        || !sim::SavedMedia::encodeClip(picture, mp4, "mp4", &error)
        || !sim::SavedMedia::tagMp4(mp4, preview, record)) {
        std::fprintf(stderr, "bench_browser: cannot make the clips: %s\n", qPrintable(error));
        return false;
    }
    QFile a(avi), m(mp4);
    if (!a.open(QIODevice::ReadOnly) || !m.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes[3] = {sim::SavedMedia::encodeJpeg(picture, record), a.readAll(), m.readAll()};
    const char *extensions[3] = {".jpg", ".avi", ".mp4"};
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("2026Dec12-%1.%2.%3%4")
                                 .arg(9 + i / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(extensions[i % 3]));
        if (!writeFile(folder + QLatin1Char('/') + name, bytes[i % 3]))
            return false;
    }
    return true;
}

void waitForPaint()
{
    while (!g_painted)
        QCoreApplication::processEvents();
}

void BM_RefreshToFirstFrame(benchmark::State &state)
{
    const int reads = g_field->previewReads();
    for (auto _ : state) {
        g_painted = false;
        g_field->refreshView(false);
        waitForPaint();
    }
    if (g_field->rowCount() != kFiles)
        state.SkipWithError("not every file is listed");
    state.counters["rows"] = g_field->rowCount();
    state.counters["previewReads"] = g_field->previewReads() - reads;
}
BENCHMARK(BM_RefreshToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_EntryInfoList(benchmark::State &state)
{
    const QString folder = DeviceRoot::path(kFolder);
    qsizetype entries = 0;
    for (auto _ : state) {
        const QFileInfoList list = QDir(folder).entryInfoList(
            QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        entries = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = double(entries);
}
BENCHMARK(BM_EntryInfoList)->Unit(benchmark::kMillisecond);

// A held direction key: each step repaints the highlight and restarts the
// preview's wait; no file is opened while the key is held.
void BM_HighlightStepToFrame(benchmark::State &state)
{
    QListWidget *list = g_field->folderList();
    g_field->setCurrentRow(0);
    const int reads = g_field->previewReads();
    for (auto _ : state) {
        if (g_field->currentRow() >= g_field->rowCount() - 1)
            g_field->setCurrentRow(0);
        g_painted = false;
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &down);
        waitForPaint();
    }
    const int opened = g_field->previewReads() - reads;
    state.counters["previewReads"] = opened;
    if (!g_field->previewPending())
        state.SkipWithError("the preview's wait is not running");
    if (opened != 0 && state.iterations() > 0)
        state.SkipWithError("a preview was read while the highlight moved");
}
BENCHMARK(BM_HighlightStepToFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!prepareWidgetBench(root, "bench_browser"))
        return 1;
    QApplication app(argc, argv);
    sim::ControlManagerSim cm;
    if (!startBenchControlManager(cm, "bench_browser"))
        return 1;
    Settings::setHost(CPF_LOOPBACK_HOST);

    QElapsedTimer setUp;
    setUp.start();
    if (!makeFolder(DeviceRoot::path(kFolder)))
        return 1;
    std::fprintf(stderr, "bench_browser: %d files made in %lld ms\n", kFiles, setUp.elapsed());

    // A dialog window of the model's screen holding the field, shown and
    // active, the folder list focused as the dialog leaves it.
    QWidget window;
    auto *grid = new QGridLayout(&window);
    auto field = std::make_unique<FileSystemField>(&window, Cfg_Settings::INVALID,
        QStringLiteral("/home/root/veltrin_data"), kFolder, QStringList(), false, QStringLiteral("Internal"));
    field->AddToLayout(grid, 0, 0);
    window.setGeometry(0, 0, 800, 600);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window) || !field->setFocus()) {
        std::fprintf(stderr, "bench_browser: the window never became active\n");
        return 1;
    }
    PaintWatch watch;
    field->folderList()->viewport()->installEventFilter(&watch);
    g_window = &window;
    g_field = field.get();
    // The preview the field shows when made: read once the wait is over,
    // before any measurement.
    if (!QTest::qWaitFor([&] { return !field->previewPending(); }, 5000))
        return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
