#pragma once

#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "VeltrinFbScreen.h"
#include "VideoPipelineSim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

class VideoPane;

// What the image area's benchmarks run on: a ZOL3 unit under a temporary
// device root, the video pipeline's overlay buffers (every redraw is exported
// into them, as on the unit), the front end's own 800 x 600 screen, the
// control-manager stand-in on its fixed port, and the video pane where the
// screen lays it out, in the main window.
class ImageAreaBench
{
public:
    // name: the benchmark's, for its shared-memory names and messages.
    ImageAreaBench(int &argc, char **argv, const char *name);
    ~ImageAreaBench();

    // False when the unit could not be set up (the reason is printed).
    bool ok() const { return m_ok; }
    sim::ControlManagerSim &controlManager() { return *m_cm; }
    VideoPane *pane() const { return m_pane; }

    // Google Benchmark over the remaining arguments; the process's result.
    int run(int &argc, char **argv);

private:
    QTemporaryDir m_root;
    std::unique_ptr<sim::BootEnvironment> m_env;
    std::unique_ptr<sim::VideoPipelineSim> m_pipeline;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<sim::ControlManagerSim> m_cm;
    VideoPane *m_pane = nullptr;
    bool m_ok = false;
};

// Runs change once per iteration (with the iteration's number) and waits for
// the redraw it causes; the counter "pixels" is the mean redrawn area.
// Returns the mean wall time of an iteration in nanoseconds. With recorder,
// the stand-in's record of messages is emptied now and then, since each
// redraw's overlay export reports to it: a later benchmark does not pay for
// the growing record of the earlier ones.
template <class Change>
double redrawToSignal(benchmark::State &state, Change change, sim::ControlManagerSim *recorder = nullptr)
{
    VeltrinFbScreen *screen = VeltrinFbScreen::primary();
    bool reported = false;
    qint64 pixels = 0;
    const auto connection = QObject::connect(screen, &VeltrinFbScreen::frameBufferUpdated, [&](const QRegion &region) {
        reported = true;
        for (const QRect &rect : region)
            pixels += qint64(rect.width()) * rect.height();
    });
    if (recorder)
        recorder->clearReceived();
    int i = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        if (recorder && i % 256 == 255)
            recorder->clearReceived();
        reported = false;
        change(i++);
        while (!reported)
            QCoreApplication::processEvents();
    }
    const double iterations = double(qMax<qint64>(1, state.iterations()));
    const double mean = double(clock.nsecsElapsed()) / iterations;
    QObject::disconnect(connection);
    state.counters["pixels"] = benchmark::Counter(double(pixels) / iterations);
    return mean;
}
