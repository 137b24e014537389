// A caliper's pointer move among other measurements, from the move to the
// screen's redrawn-region signal: alone on the pane, and with 12 distances and
// 4 traced areas beside it, in the same run. Every label asks the control
// manager (the stand-in, over loopback UDP) for its location's scale; the
// counter "scale reads" is how many such requests one move costs. Also the
// memory that committed traced areas hold, against one pane-sized image.
// The same move with a Teichholz calculation on the pane (six distances, the
// result shown), against the same six distances without it.
// Runs on the front end's own 800 x 600 screen with the stand-in on its fixed
// port and a ZOL3 unit under a temporary device root.
#include "AreaDrawing.h"
#include "CalcDrawing.h"
#include "DistanceDrawing.h"
#include "ImageAreaBench.h"
#include "TextDrawing.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QtPlugin>

#include <benchmark/benchmark.h>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

VideoPane *g_pane = nullptr;
sim::ControlManagerSim *g_cm = nullptr;

void moveTo(const QPoint &point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(g_pane->mapToGlobal(point)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(g_pane, &move);
}

// Where the next drawing begins: the host begins it at the pointer.
void pointerAt(const QPoint &point)
{
    QCursor::setPos(g_pane->mapToGlobal(point));
    QCoreApplication::processEvents();
}

int scaleReads()
{
    int reads = 0;
    for (int kind : g_cm->receivedKinds())
        reads += kind == Ctl_MsgTypes::CFG_MSG_GET_METADATA;
    return reads;
}

// A committed distance from a to b.
void placeDistance(const QPoint &a, const QPoint &b)
{
    pointerAt(a);
    g_pane->drawing.beginDrawing<DistanceDrawing>(false);
    moveTo(b);
    g_pane->drawing.commitDrawing();
}

// A committed closed outline: a square of side 60 at corner, traced in steps
// of 10 pixels, closed by coming back to its start.
void placeArea(const QPoint &corner)
{
    pointerAt(corner);
    AreaDrawing *area = g_pane->drawing.beginDrawing<AreaDrawing>(false);
    const QPoint steps[] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    QPoint at = corner;
    for (const QPoint &step : steps)
        for (int i = 0; i < 6; ++i)
            moveTo(at += step);
    if (!area->textMode())
        area->changeToTextMode();
    moveTo(corner + QPoint(80, 20));
    g_pane->drawing.commitDrawing();
}

// One move of a caliper in progress per iteration, back and forth, each to
// the redrawn-region signal.
void caliperMoves(benchmark::State &state)
{
    pointerAt(QPoint(360, 400));
    g_pane->drawing.beginDrawing<DistanceDrawing>(false);
    VeltrinFbScreen *screen = VeltrinFbScreen::primary();
    bool reported = false;
    const auto connection =
        QObject::connect(screen, &VeltrinFbScreen::frameBufferUpdated, [&](const QRegion &) { reported = true; });
    const QPoint a(420, 450);
    const QPoint b(424, 454);
    int i = 0;
    g_cm->clearReceived();
    for (auto _ : state) {
        reported = false;
        moveTo(i++ % 2 ? a : b);
        while (!reported)
            QCoreApplication::processEvents();
    }
    QObject::disconnect(connection);
    state.counters["scale reads"] = benchmark::Counter(double(scaleReads()) / double(state.iterations()));
    g_pane->drawing.clearAllDrawings();
}

void BM_CaliperMoveAlone(benchmark::State &state)
{
    caliperMoves(state);
}
BENCHMARK(BM_CaliperMoveAlone)->Unit(benchmark::kMicrosecond);

// Among that many committed distances and traced areas.
void BM_CaliperMoveAmong(benchmark::State &state)
{
    for (int i = 0; i < state.range(0); ++i)
        placeDistance(QPoint(40 + 50 * (i % 6), 60 + 120 * (i / 6)), QPoint(80 + 50 * (i % 6), 100 + 120 * (i / 6)));
    for (int i = 0; i < state.range(1); ++i)
        placeArea(QPoint(420 + 70 * (i % 2), 60 + 120 * (i / 2)));
    caliperMoves(state);
}
BENCHMARK(BM_CaliperMoveAmong)
    ->Args({12, 0})
    ->Args({0, 4})
    ->Args({12, 4})
    ->ArgNames({"distances", "areas"})
    ->Unit(benchmark::kMicrosecond);

// Among six distances, with (1) or without (0) a Teichholz calculation made
// of them, its result shown.
void BM_CaliperMoveTeichholz(benchmark::State &state)
{
    CalcDrawing *calculation = nullptr;
    if (state.range(0)) {
        pointerAt(QPoint(5, 5));
        calculation = g_pane->drawing.beginDrawing<CalcDrawing>(false);
        calculation->setMode(CalcDrawing::Teichholz);
    }
    const int mm[] = {8, 38, 8, 12, 24, 12};
    for (int i = 0; i < 6; ++i)
        placeDistance(QPoint(40, 280 + 20 * i), QPoint(40 + 10 * mm[i], 280 + 20 * i));
    if (calculation && !calculation->text().startsWith(QLatin1String("Teichholz\n"))) {
        state.SkipWithError("no Teichholz result");
        g_pane->drawing.clearAllDrawings();
        return;
    }
    caliperMoves(state);
}
BENCHMARK(BM_CaliperMoveTeichholz)->Arg(0)->Arg(1)->ArgName("calculation")->Unit(benchmark::kMicrosecond);

// Bytes held by 50 committed areas, against one image the pane's size.
void BM_FiftyCommittedAreasMemory(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i)
            placeArea(QPoint(40 + 90 * (i % 7), 40 + 70 * ((i / 7) % 7)));
        qint64 bytes = 0;
        for (AreaDrawing *area : g_pane->drawing.findDrawings<AreaDrawing>())
            bytes += area->heldBytes();
        state.counters["bytes held"] = double(bytes);
        state.counters["pane image bytes"] = double(qint64(g_pane->width()) * g_pane->height() * 4);
        g_pane->drawing.clearAllDrawings();
    }
}
BENCHMARK(BM_FiftyCommittedAreasMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    ImageAreaBench unit(argc, argv, "bench_measurements");
    if (!unit.ok())
        return 1;
    g_cm = &unit.controlManager();
    g_pane = unit.pane();
    return unit.run(argc, argv);
}
