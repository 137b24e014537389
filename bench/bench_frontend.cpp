// The built QtFrontEnd as a whole, against the stand-ins of sim/ in this
// process: how long a power-on takes from the process's start until START is
// answered, how much memory the process holds once its screen is built, and
// how long a key code takes from the hardware monitor's port 5678 to the
// setting written at the control manager.
//
// It binds the device's fixed ports (35815 and 5678): run it alone.
// VELTRIN_BENCH_FRONTEND=<path> measures another build of QtFrontEnd, so
// that two builds are compared in one run.
#include "FrontEndOnUnit.h"
#include "HardwareMonitorSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {
using namespace e2e;

constexpr int kGainPlus = Qt::Key_PageUp;
constexpr int kGainMinus = Qt::Key_PageDown;

// The front end's process on a unit: the build beside this benchmark, or the
// one VELTRIN_BENCH_FRONTEND names.
struct BenchRun : FrontEndOnUnit {
    BenchRun()
    {
        const QString other = qEnvironmentVariable("VELTRIN_BENCH_FRONTEND");
        if (!other.isEmpty())
            frontEnd.setProgram(other);
    }
    ~BenchRun()
    {
        if (frontEnd.running())
            end();
    }

    // The process's resident memory in KiB.
    long residentKiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(frontEnd.pid()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return -1;
    }
};

void BM_StartUpToStartAnswered(benchmark::State &state)
{
    double rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRun run;
        if (!run.startUnit()) {
            state.SkipWithError("the stand-ins did not start");
            return;
        }
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const bool started = run.start(FrontEndOnUnit::Started);
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.PauseTiming();
        if (!started) {
            state.SkipWithError(run.why());
            return;
        }
        state.SetIterationTime(seconds);
        // Let the first paint and the delayed start-up timers settle.
        QThread::msleep(300);
        rss += run.residentKiB();
        state.ResumeTiming();
    }
    state.counters["rss_kib"] = benchmark::Counter(rss / state.iterations());
}
BENCHMARK(BM_StartUpToStartAnswered)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Gain + and gain - in turn, each timed from the key code leaving for port
// 5678 until the control manager holds the new gain.
void BM_KeyToSettingWritten(benchmark::State &state)
{
    BenchRun run;
    if (!run.start(FrontEndOnUnit::Started)) {
        state.SkipWithError(run.why());
        return;
    }
    sim::ControlManagerSim &cm = run.unit.controlManager();
    cm.setValue(Cfg_Settings::AUTO, "false", true);
    QThread::msleep(500);
    sim::HardwareMonitorSim monitor;
    bool up = true;
    for (auto _ : state) {
        const QByteArray before = cm.value(Cfg_Settings::GAIN);
        QElapsedTimer clock;
        clock.start();
        monitor.sendKey(up ? kGainPlus : kGainMinus);
        while (cm.value(Cfg_Settings::GAIN) == before) {
            if (clock.elapsed() > 5000) {
                state.SkipWithError("the gain was not written");
                return;
            }
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        up = !up;
        // Let the value pop-up and the redraws of this key settle first.
        state.PauseTiming();
        run.frontEnd.output(); // drained, so its log never blocks it
        QThread::msleep(120);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyToSettingWritten)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("VELTRIN_SHM_PREFIX", "bench_frontend_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
