// The settings facade's hot paths: a cached read, a write up to the datagram
// leaving the socket, and the GUI thread absorbing a flood of pushes from the
// control manager while 50 slots watch the setting.
#include "ControlManagerSim.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {
sim::ControlManagerSim *g_cm = nullptr;

class Sink : public QObject
{
    Q_OBJECT
public:
    long calls = 0;
public Q_SLOTS:
    void onValue(int) { ++calls; }
};

void BM_CachedValue(benchmark::State &state)
{
    Settings::value(Cfg_Settings::GAIN); // fills the cache
    for (auto _ : state)
        benchmark::DoNotOptimize(Settings::value(Cfg_Settings::GAIN));
}
BENCHMARK(BM_CachedValue);

void BM_SetValue(benchmark::State &state)
{
    int v = 0;
    Settings::value(Cfg_Settings::GAIN);
    for (auto _ : state) {
        v = (v + 1) % 50; // always a change, so every write is sent
        Settings::setValue(Cfg_Settings::GAIN, v);
        if (v == 0) {
            // Let the stand-in drain its socket: UDP drops what overflows it.
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
BENCHMARK(BM_SetValue);

// 10,000 pushes to 50 watching slots. A 1 ms timer on the GUI thread measures
// how late the event loop gets while it absorbs them.
void BM_PushFlood(benchmark::State &state)
{
    constexpr int kPushes = 10000;
    std::vector<Sink *> sinks;
    for (int i = 0; i < 50; ++i) {
        sinks.push_back(new Sink);
        Settings::monitor(Cfg_Settings::FRAME_RATE, sinks.back(), SLOT(onValue(int)), false);
    }
    std::vector<double> delays;
    double pushesPerSecond = 0;
    for (auto _ : state) {
        for (Sink *s : sinks)
            s->calls = 0;
        delays.clear();
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            delays.push_back(std::max(0.0, (now - last) / 1e6 - 1.0));
            last = now;
        });
        tick.start();
        std::thread pusher([] {
            for (int i = 0; i < kPushes; ++i) {
                g_cm->setValue(Cfg_Settings::FRAME_RATE, QByteArray::number(i % 60), true);
                // A steady stream of about 100,000 pushes a second: bursts
                // beyond the socket buffer would be dropped by UDP itself.
                if (i % 25 == 24)
                    std::this_thread::sleep_for(std::chrono::microseconds(250));
            }
        });
        QElapsedTimer flood;
        flood.start();
        long seen = -1;
        qint64 lastDelivery = 1;
        QElapsedTimer idle;
        idle.start();
        // Until every push arrived, or none arrived for a second (a few may
        // be lost to a full socket buffer).
        while (sinks.front()->calls < kPushes && idle.elapsed() < 1000 && flood.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (sinks.front()->calls != seen) {
                seen = sinks.front()->calls;
                lastDelivery = std::max<qint64>(1, flood.elapsed());
                idle.restart();
            }
        }
        pusher.join();
        pushesPerSecond = sinks.front()->calls * 1000.0 / lastDelivery;
        tick.stop();
    }
    std::sort(delays.begin(), delays.end());
    const double p99 = delays.empty() ? 0 : delays[std::min(delays.size() - 1, size_t(delays.size() * 0.99))];
    state.counters["pushes_per_s"] = pushesPerSecond;
    state.counters["gui_delay_p99_ms"] = p99;
    state.counters["delivered"] = double(sinks.front()->calls);
    for (Sink *s : sinks)
        delete s;
}
BENCHMARK(BM_PushFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    sim::ControlManagerSim cm;
    if (cm.start() != CPF_OK) {
        fprintf(stderr, "bench_settings: port 35815 is taken\n");
        return 1;
    }
    cm.setPushAfterSet(false);
    g_cm = &cm;
    Settings::setHost(CPF_LOOPBACK_HOST);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_settings.moc"
