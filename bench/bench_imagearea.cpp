// The image area's repaints, each from the change to the screen's
// redrawn-region signal (on which the overlay export hangs): a zoom-box arrow
// step, a needle-guide step upright and at 30 degrees and a pointer move,
// against a repaint of the whole pane in the same run. Runs on the front
// end's own 800 x 600 screen with the control-manager stand-in on its fixed
// port and a ZOL3 unit under a temporary device root.
#include "GuideDrawing.h"
#include "ImageAreaBench.h"
#include "Settings.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"
#include "ZoomDrawing.h"

#include <QCoreApplication>
#include <QCursor>
#include <QtPlugin>

#include <benchmark/benchmark.h>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

VideoPane *g_pane = nullptr;
GuideDrawing *g_guide = nullptr;
ZoomDrawing *g_zoom = nullptr;

void BM_WholePaneRepaint(benchmark::State &state)
{
    redrawToSignal(state, [](int) { g_pane->update(); });
}
BENCHMARK(BM_WholePaneRepaint)->Unit(benchmark::kMicrosecond);

void BM_ZoomArrowStep(benchmark::State &state)
{
    g_zoom->enable();
    redrawToSignal(state, [](int i) { g_zoom->keyPress(i % 2 ? Qt::Key_Left : Qt::Key_Right, 1); });
    g_zoom->disable(false);
}
BENCHMARK(BM_ZoomArrowStep)->Unit(benchmark::kMicrosecond);

void BM_GuideStep(benchmark::State &state)
{
    Settings::setValue(S::GUIDE_ANGLE, int(state.range(0)));
    g_guide->angleChanged(int(state.range(0)));
    redrawToSignal(state, [](int i) { g_guide->move(i % 2 ? -1 : 1); });
}
BENCHMARK(BM_GuideStep)->Arg(0)->Arg(30)->ArgNames({"angle"})->Unit(benchmark::kMicrosecond);

void BM_PointerMove(benchmark::State &state)
{
    // The caliper's cross: it stays while idle, so every move redraws it.
    g_pane->SetActiveCursor(QCursor(Qt::CrossCursor));
    const QPoint a = g_pane->mapToGlobal(QPoint(300, 200));
    const QPoint b = a + QPoint(1, 1);
    // Always a real move: a position the pointer already has redraws nothing.
    redrawToSignal(state, [&](int) { QCursor::setPos(QCursor::pos() == a ? b : a); });
}
BENCHMARK(BM_PointerMove)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    ImageAreaBench unit(argc, argv, "bench_imagearea");
    if (!unit.ok())
        return 1;
    unit.controlManager().setValue(S::NEEDLE_GUIDE, "On");
    g_pane = unit.pane();
    g_guide = g_pane->drawing.beginDrawing<GuideDrawing>(true);
    g_zoom = g_pane->drawing.beginDrawing<ZoomDrawing>(true);
    g_pane->SetActiveCursor(QCursor(Qt::CrossCursor));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    return unit.run(argc, argv);
}
