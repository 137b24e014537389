// The pulsed-wave gate's arrow step (the move, the repaint of the union of its
// old and new rectangles and the overlay export of that region, to the
// screen's redrawn-region signal) against a repaint and export of the whole
// pane in the same run; the counter "vs_whole_pane" is the ratio of their mean
// times. Runs on the front end's own 800 x 600 screen with the control-manager
// stand-in on its fixed port and a ZOL3 unit under a temporary device root.
#include "GateDrawing.h"
#include "ImageAreaBench.h"
#include "KeyContainer.h"
#include "Settings.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtPlugin>

#include <benchmark/benchmark.h>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

VideoPane *g_pane = nullptr;
GateDrawing *g_gate = nullptr;
// Mean time of a whole-pane repaint, in nanoseconds, once measured.
double g_wholePaneNs = 0;

void BM_WholePaneRepaint(benchmark::State &state)
{
    g_wholePaneNs = redrawToSignal(state, [](int) { g_pane->update(); });
}
BENCHMARK(BM_WholePaneRepaint)->Unit(benchmark::kMicrosecond);

// The gate moving right and left by one step, upright (a sector probe's, or
// a linear probe's unsteered) and steered by 15 degrees.
void BM_GateStep(benchmark::State &state)
{
    Settings::setValue(S::STEER, int(state.range(0)));
    g_gate->setAngle(int(state.range(0)));
    if (!g_gate->stealMousePointer())
        g_gate->keyPress(KeyContainer::Key_Select, 1);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const double mean = redrawToSignal(state, [](int i) { g_gate->keyPress(i % 2 ? Qt::Key_Left : Qt::Key_Right, 1); });
    if (g_wholePaneNs > 0)
        state.counters["vs_whole_pane"] = benchmark::Counter(mean / g_wholePaneNs);
}
BENCHMARK(BM_GateStep)->Arg(0)->Arg(15)->ArgNames({"steer"})->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    ImageAreaBench unit(argc, argv, "bench_doppler");
    if (!unit.ok())
        return 1;
    sim::ControlManagerSim &cm = unit.controlManager();
    g_pane = unit.pane();
    // A linear probe's image over the pane, pulsed-wave mode with its
    // labels, the gate in the middle of the image and steered.
    const QPoint origin = g_pane->mapToGlobal(QPoint(0, 0));
    const QList<QPair<int, QByteArray>> values{
        {S::PROBE_SHAPE, "0"},
        {S::ULTRASOUND_X1, QByteArray::number(origin.x())},
        {S::ULTRASOUND_Y1, QByteArray::number(origin.y())},
        {S::ULTRASOUND_X2, QByteArray::number(origin.x() + g_pane->width() - 1)},
        {S::ULTRASOUND_Y2, QByteArray::number(origin.y() + g_pane->height() - 1)},
        {S::SCAN_MODE, "PW"},
        {S::BASELINE, "-30:30"},
        {S::FLOW_SPACING, "10"},
        {S::PWD_SPEED, "2"},
        {S::STEER, "0"},
        {S::GATE_ANGLE, "30"},
        {S::PWD_POSITION, "500"},
        {S::PWD_GATE_D, "500"},
        {S::PWD_GATE_S, "100"},
    };
    for (const auto &[id, value] : values)
        cm.setValue(id, value, true);
    const auto allPushed = [&values] {
        for (const auto &[id, value] : values)
            if (Settings::value(static_cast<S::SettingId>(id)).toByteArray() != value)
                return false;
        return true;
    };
    QElapsedTimer settle;
    settle.start();
    while (!allPushed() && settle.elapsed() < 5000)
        QCoreApplication::processEvents();
    if (!allPushed()) {
        qWarning("bench_doppler: the stand-in's values did not arrive");
        return 1;
    }
    g_gate = g_pane->drawing.beginDrawing<GateDrawing>(true);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    return unit.run(argc, argv);
}
