// The built QtFrontEnd as a whole, against the stand-ins of sim/ in this
// process: how long a power-on takes from the process's start until START is
// answered, how much memory the process holds once its screen is built, and
// how long a key code takes from the hardware monitor's port 5678 to the
// setting written at the control manager.
//
// It binds the device's fixed ports (35815 and 5678): run it alone.
// VELTRIN_BENCH_FRONTEND=<path> measures another build of QtFrontEnd.
#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "FpgaSim.h"
#include "HardwareMonitorSim.h"
#include "PowerButtonDriverSim.h"
#include "StubTool.h"
#include "SystemManagerSim.h"
#include "TestDeviceRoot.h"
#include "VideoPipelineSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUdpSocket>

#include <benchmark/benchmark.h>
#include <memory>

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kGainPlus = Qt::Key_PageUp;
constexpr int kGainMinus = Qt::Key_PageDown;

// The front end built beside this benchmark, or another build of it named by
// VELTRIN_BENCH_FRONTEND, so that two builds are compared in one run.
QString frontEndPath()
{
    const QString other = qEnvironmentVariable("VELTRIN_BENCH_FRONTEND");
    return other.isEmpty() ? QStringLiteral(FRONTEND_PATH) : other;
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// A ZOL3 unit scanning with a probe: device root, FPGA with its clock chip,
// control manager, power-button driver and video pipeline.
class Unit
{
public:
    Unit() : m_pipeline(kWidth, kHeight) {}
    ~Unit()
    {
        if (m_cm)
            m_cm->stop();
        if (m_fpga)
            m_fpga->stop();
        if (m_driver)
            m_driver->stop();
        m_pipeline.removeBuffers();
    }

    bool start()
    {
        const sim::BootEnvironment boot(m_root.path());
        if (!boot.install() || !boot.set(QStringLiteral("modelId"), QStringLiteral("ZOL3")))
            return false;
        if (!m_root.writeFile(QStringLiteral("/dev/fb1"), QByteArray(kWidth * kHeight * 4, '\0'))
            || !QDir().mkpath(m_root.file(QStringLiteral("/tmp")))
            || !QDir().mkpath(m_root.file(QStringLiteral("/home/root/veltrin_data/.local_system")))
            || !sim::StubTool::install(m_root.path(), QStringLiteral("/usr/sbin/i2cget"), "0x0000\n"))
            return false;
        m_fpga = std::make_unique<sim::FpgaSim>(m_root.path());
        if (!m_fpga->ensureBitstream(sim::FpgaSim::packTimestamp(1, 1, 24, 12, 0, 0)) || !m_fpga->start())
            return false;
        m_cm = std::make_unique<sim::ControlManagerSim>();
        if (m_cm->start() != CPF_OK)
            return false;
        m_driver = std::make_unique<sim::PowerButtonDriverSim>(m_root.path());
        return m_driver->start() && m_pipeline.createBuffers();
    }

    sim::ControlManagerSim &controlManager() { return *m_cm; }
    sim::VideoPipelineSim &videoPipeline() { return m_pipeline; }

private:
    TestDeviceRoot m_root;
    std::unique_ptr<sim::FpgaSim> m_fpga;
    std::unique_ptr<sim::ControlManagerSim> m_cm;
    std::unique_ptr<sim::PowerButtonDriverSim> m_driver;
    sim::VideoPipelineSim m_pipeline;
};

// QtFrontEnd started with its mailbox port, released and sent START. The
// clock runs from the process's start to START's second answer.
class StartedFrontEnd
{
public:
    explicit StartedFrontEnd(Unit &unit) : m_port(freeUdpPort()), m_manager(m_port)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        m_process.start(frontEndPath(), {QString::number(m_port)});
        if (!m_process.waitForStarted())
            return;
        unit.videoPipeline().releaseStartup();
        if (m_manager.open() != CPF_OK)
            return;
        // START is answered only once the mailbox is open: send it until the
        // first answer comes.
        const QDeadlineTimer deadline(60000);
        QList<int> answers;
        while (answers.isEmpty() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_manager.send(CPF_IPC_MSG_START);
            answers = m_manager.answers(1, 20);
        }
        if (answers != QList<int>{7})
            return;
        answers += m_manager.answers(1, 30000);
        if (answers == QList<int>({7, CPF_IPC_MSG_START_COMP}))
            m_startMs = clock.nsecsElapsed() / 1e6;
    }
    ~StartedFrontEnd()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Milliseconds from the process's start to START answered; negative when
    // it never was.
    double startMs() const { return m_startMs; }

    // The process's resident memory in KiB.
    long residentKiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return -1;
    }

private:
    quint16 m_port;
    QProcess m_process;
    sim::SystemManagerSim m_manager;
    double m_startMs = -1;
};

void BM_StartUpToStartAnswered(benchmark::State &state)
{
    double rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Unit unit;
        if (!unit.start()) {
            state.SkipWithError("the stand-ins did not start");
            return;
        }
        state.ResumeTiming();
        StartedFrontEnd frontEnd(unit);
        state.PauseTiming();
        if (frontEnd.startMs() < 0) {
            state.SkipWithError("START was not answered");
            return;
        }
        state.SetIterationTime(frontEnd.startMs() / 1e3);
        // Let the first paint and the delayed start-up timers settle.
        QThread::msleep(300);
        rss += frontEnd.residentKiB();
        state.ResumeTiming();
    }
    state.counters["rss_kib"] = benchmark::Counter(rss / state.iterations());
}
BENCHMARK(BM_StartUpToStartAnswered)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Gain + and gain - in turn, each timed from the key code leaving for port
// 5678 until the control manager holds the new gain.
void BM_KeyToSettingWritten(benchmark::State &state)
{
    Unit unit;
    if (!unit.start()) {
        state.SkipWithError("the stand-ins did not start");
        return;
    }
    StartedFrontEnd frontEnd(unit);
    if (frontEnd.startMs() < 0) {
        state.SkipWithError("START was not answered");
        return;
    }
    sim::ControlManagerSim &cm = unit.controlManager();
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
