// One arrow step of the colour box for each of its shapes (the move, the
// repaint of the union of its old and new bounding rectangles, the overlay
// export of the redrawn region), from the key to the screen's redrawn-region
// signal, against a repaint of the whole pane in the same run. The box covers
// a quarter of the image (half its width, half its height). Runs on the front
// end's own 800 x 600 screen with the control-manager stand-in on its fixed
// port and a ZOL3 unit under a temporary device root.
#include "ImageAreaBench.h"
#include "RoiDrawing.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"

#include <QCoreApplication>
#include <QtPlugin>

#include <benchmark/benchmark.h>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

VideoPane *g_pane = nullptr;
RoiDrawing *g_box = nullptr;
sim::ControlManagerSim *g_cm = nullptr;

void BM_WholePaneRepaint(benchmark::State &state)
{
    redrawToSignal(state, [](int) { g_pane->update(); }, g_cm);
}
BENCHMARK(BM_WholePaneRepaint)->Unit(benchmark::kMicrosecond);

// range(0): the shape (0 rectangle, 1 sector, 2 parallelogram steered 15°).
void BM_BoxArrowStep(benchmark::State &state)
{
    g_box->setShape(RoiDrawing::RoiShape(state.range(0)));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    redrawToSignal(state, [](int i) { g_box->keyPress(i % 2 ? Qt::Key_Left : Qt::Key_Right, 1); }, g_cm);
}
BENCHMARK(BM_BoxArrowStep)->Arg(0)->Arg(2)->Arg(1)->ArgNames({"shape"})->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    ImageAreaBench unit(argc, argv, "bench_doppler_box");
    if (!unit.ok())
        return 1;
    sim::ControlManagerSim &cm = unit.controlManager();
    g_cm = &cm;
    // The image fills the pane; the box covers its middle quarter, on a grid
    // of hundredths; a sector probe's figures for the sector shape.
    cm.setValue(S::ULTRASOUND_X1, QByteArray::number(Veltrin::UltraSoundX()));
    cm.setValue(S::ULTRASOUND_Y1, QByteArray::number(Veltrin::UltraSoundY()));
    cm.setValue(S::ULTRASOUND_X2, QByteArray::number(Veltrin::UltraSoundX() + Veltrin::UltraSoundWidth() - 1));
    cm.setValue(S::ULTRASOUND_Y2, QByteArray::number(Veltrin::UltraSoundY() + Veltrin::UltraSoundHeight() - 1));
    cm.useSectorProbe(true, false);
    cm.setValue(S::PROBE_SHAPE, "0");
    cm.setValue(S::STEER, "15");
    for (S::SettingId id : {S::P1_ROI, S::P2_ROI, S::R1_ROI, S::R2_ROI})
        cm.setLimits(id, Cfg_Settings::SettingLimits(QVariant(), 0, 1000000, 10000, true));
    cm.setValue(S::P1_ROI, "250000");
    cm.setValue(S::P2_ROI, "750000");
    cm.setValue(S::R1_ROI, "250000");
    cm.setValue(S::R2_ROI, "750000");
    g_pane = unit.pane();
    g_box = g_pane->drawing.beginDrawing<RoiDrawing>(true);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    return unit.run(argc, argv);
}
