// The sheep workflow: one counted ewe (the key handler to Sheep.csv replaced
// on disk and the aging circles erased and drawn again by the
// control-manager stand-in), against a bare atomic write of the same five
// lines plus six mailbox round trips of the circle message in the same run;
// and the session dialog's list of stored session files over 10,000 stored
// files holding 1,000 of them, against `find <root>/Patients -name
// Sheep.csv`.

#include "ControlManagerSim.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "Settings.h"
#include "SheepSessionFile.h"
#include "SheepWorkflow.h"
#include "SheepWorkflowDialog.h"
#include "WholeFile.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using S = Cfg_Settings;

namespace {
SheepWorkflow *g_sheep = nullptr;
QString g_patients;

void BM_CountOneEwe(benchmark::State &state)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(g_sheep->handleKeyEvent(&key));
}
BENCHMARK(BM_CountOneEwe)->Unit(benchmark::kMicrosecond);

// What a count cannot do without: the file replaced whole, and three erase
// and three draw requests answered.
void BM_BareWriteAndSixRoundTrips(benchmark::State &state)
{
    const QString path = DeviceRoot::path(QStringLiteral("/home/root/veltrin_data/bare.csv"));
    SheepSessionFile::Counts counts;
    Ctl_MgrIf *control = Ctl_MgrIf::Instance();
    for (auto _ : state) {
        ++counts.counters[1];
        const QByteArray bytes = SheepSessionFile::compose("Clinic", "2019Mar05_14.30", "Bench", counts);
        benchmark::DoNotOptimize(writeWholeFile(path, bytes));
        for (int i = 0; i < 6; ++i)
            benchmark::DoNotOptimize(control->drawCircleInDSP(228, 258, 225, i < 3 ? 0 : 128, 2));
    }
}
BENCHMARK(BM_BareWriteAndSixRoundTrips)->Unit(benchmark::kMicrosecond);

// 1,000 sessions, each a start folder with a Sheep.csv and nine images.
bool makeStoredFiles()
{
    for (int session = 0; session < 1000; ++session) {
        const QString folder = g_patients + QStringLiteral("/Flock%1/2019Mar05_14.30").arg(session);
        if (!QDir().mkpath(folder))
            return false;
        for (int file = 0; file < 10; ++file) {
            QFile f(folder + (file == 0 ? QStringLiteral("/Sheep.csv") : QStringLiteral("/ewe%1.jpg").arg(file)));
            if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
                return false;
        }
    }
    return true;
}

void BM_SessionFileList(benchmark::State &state)
{
    for (auto _ : state) {
        const QStringList files = SheepWorkflowDialog::getFiles();
        // 1,000 stored sessions and the one the counting benchmark writes.
        if (files.size() < 1000)
            state.SkipWithError("not every session file was found");
    }
}
BENCHMARK(BM_SessionFileList)->Unit(benchmark::kMillisecond);

void BM_FindSessionFiles(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("find"), {g_patients, QStringLiteral("-name"), QStringLiteral("Sheep.csv")});
        find.waitForFinished();
        benchmark::DoNotOptimize(find.readAllStandardOutput());
    }
}
BENCHMARK(BM_FindSessionFiles)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!prepareWidgetBench(root, "bench_sheep"))
        return 1;
    QApplication app(argc, argv);
    sim::ControlManagerSim cm;
    if (!startBenchControlManager(cm, "bench_sheep"))
        return 1;
    cm.setValue(S::CARCASS_SCAN_SESSION, "Bench");
    cm.setValue(S::PATIENT_DIRECTORY, "Bench");
    cm.setValue(S::SHEEP_AGING_INDICATORS, "On");
    Settings::setHost(CPF_LOOPBACK_HOST);
    g_patients = DeviceRoot::path(QStringLiteral("/home/root/veltrin_data/Patients"));
    if (!makeStoredFiles()) {
        std::fprintf(stderr, "bench_sheep: cannot make the stored files\n");
        return 1;
    }
    SheepWorkflow sheep;
    sheep.setId(0);
    sheep.setEnabled(true);
    if (sheep.circles().size() != 3) {
        std::fprintf(stderr, "bench_sheep: the circles are not drawn\n");
        return 1;
    }
    g_sheep = &sheep;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
