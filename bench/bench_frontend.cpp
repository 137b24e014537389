// The built QtFrontEnd as a whole, against the stand-ins of sim/ in this
// process: how long a power-on takes from the process's start until START is
// answered, how much memory the process holds once its screen is built, and
// how long a key code takes from the hardware monitor's port 5678 to the
// setting written at the control manager, and the home menu's "Freq" key from
// port 5678 to its request on the wire against a bare loopback round trip.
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

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using namespace e2e;

constexpr int kGainPlus = Qt::Key_PageUp;
constexpr int kGainMinus = Qt::Key_PageDown;
constexpr int kFreq = Qt::Key_F4; // the one-row home menu's frequency key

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

// A datagram sent to an echoing socket on loopback and its echo received:
// the floor under any request that crosses a socket twice.
class LoopbackEcho
{
public:
    LoopbackEcho()
    {
        m_echo = ::socket(AF_INET, SOCK_DGRAM, 0);
        m_client = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_echo, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(m_echo, reinterpret_cast<sockaddr *>(&address), &length) != 0
            || ::connect(m_client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
        m_ok = true;
        m_thread = std::thread([this] {
            char bytes[64];
            sockaddr_in from{};
            for (;;) {
                socklen_t size = sizeof from;
                const ssize_t n = ::recvfrom(m_echo, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr *>(&from), &size);
                if (n <= 0 || bytes[0] == 'q')
                    return;
                ::sendto(m_echo, bytes, size_t(n), 0, reinterpret_cast<sockaddr *>(&from), size);
            }
        });
    }
    ~LoopbackEcho()
    {
        if (m_thread.joinable()) {
            ::send(m_client, "q", 1, 0);
            m_thread.join();
        }
        ::close(m_client);
        ::close(m_echo);
    }
    bool ok() const { return m_ok; }

    // One round trip of a key-sized datagram, in nanoseconds; -1 on failure.
    qint64 roundTrip()
    {
        const int32_t word = kFreq;
        char back[64];
        QElapsedTimer clock;
        clock.start();
        if (::send(m_client, &word, sizeof word, 0) != sizeof word || ::recv(m_client, back, sizeof back, 0) <= 0)
            return -1;
        return clock.nsecsElapsed();
    }

private:
    int m_echo = -1;
    int m_client = -1;
    bool m_ok = false;
    std::thread m_thread;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The home menu's "Freq" key as a key code to port 5678 until its
// CFG_MSG_SET of FREQUENCY_INDEX reaches the control manager, in turns with
// a bare loopback round trip; p50 and p99 of both in milliseconds, and the
// key's p99 over the round trip's.
void BM_FreqKeyToWire(benchmark::State &state)
{
    BenchRun run;
    if (!run.startUnit()) {
        state.SkipWithError("the stand-ins did not start");
        return;
    }
    run.unit.seedImageArea();
    if (!run.start(FrontEndOnUnit::Started)) {
        state.SkipWithError(run.why());
        return;
    }
    sim::ControlManagerSim &cm = run.unit.controlManager();
    using S = Cfg_Settings;
    cm.setValue(S::FREQUENCY_OPTIONS, "2500,5000,7500", true);
    cm.setLimits(S::FREQUENCY_INDEX, S::SettingLimits(QVariant(QByteArray("0")), 0, 2, 1, true), true);
    QThread::msleep(500);
    LoopbackEcho echo;
    if (!echo.ok()) {
        state.SkipWithError("no loopback echo");
        return;
    }
    sim::HardwareMonitorSim monitor;
    const auto written = [&cm] {
        for (const Ctl_Msg &m : cm.received())
            if (m.type == Ctl_MsgTypes::CFG_MSG_SET && Ctl_Args::decode<Ctl_Args::SettingWrite>(m).id == S::FREQUENCY_INDEX)
                return true;
        return false;
    };
    std::vector<double> keys;
    std::vector<double> loopback;
    for (auto _ : state) {
        const qint64 bare = echo.roundTrip();
        cm.clearReceived();
        QElapsedTimer clock;
        clock.start();
        monitor.sendKey(kFreq);
        while (!written()) {
            if (clock.elapsed() > 5000) {
                state.SkipWithError("the frequency was not written");
                return;
            }
        }
        const qint64 key = clock.nsecsElapsed();
        state.SetIterationTime(key / 1e9);
        keys.push_back(key / 1e6);
        loopback.push_back(bare / 1e6);
        // Let the value pop-up and the redraws of this key settle first.
        state.PauseTiming();
        run.frontEnd.output(); // drained, so its log never blocks it
        QThread::msleep(120);
        state.ResumeTiming();
    }
    state.counters["key_p50_ms"] = percentile(keys, 0.50);
    state.counters["key_p99_ms"] = percentile(keys, 0.99);
    state.counters["loopback_p50_ms"] = percentile(loopback, 0.50);
    state.counters["loopback_p99_ms"] = percentile(loopback, 0.99);
    state.counters["p99_ratio"] = percentile(keys, 0.99) / std::max(percentile(loopback, 0.99), 1e-6);
}
BENCHMARK(BM_FreqKeyToWire)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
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
