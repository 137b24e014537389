// "Scan Options" (every row, the advanced block and the sigma row) built with
// every setting it reads already in the settings cache, against the same rows
// built bound to no setting, in the same run. The cached dialog must send the
// control manager nothing: the benchmark counts what the stand-in received
// while it ran. Offscreen platform; the control-manager stand-in on its fixed
// port: run it alone.
#include "BScanDialog.h"
#include "ClickableSlider.h"
#include "ControlManagerSim.h"
#include "Ctl_MgrIf.h"
#include "EnumField.h"
#include "Settings.h"
#include "SliderField.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {
using S = Cfg_Settings;

sim::ControlManagerSim *g_cm = nullptr;

// What reached the stand-in since it was last cleared: a request's answer
// comes after everything sent before it, so one round trip flushes the rest.
int receivedSinceCleared()
{
    int user = 0;
    Ctl_MgrIf::Instance()->getUser(user);
    return int(g_cm->received().size()) - 1;
}

// How many rows the dialog opens with: the advanced block and the sigma row
// included. Counted from the first dialog, which fills the cache.
int g_rows = 0;

void BM_ScanOptionsCached(benchmark::State &state)
{
    g_cm->clearReceived();
    int fields = 0;
    for (auto _ : state) {
        auto *dialog = new BScanDialog;
        fields = dialog->fieldCount();
        delete dialog;
    }
    const int received = receivedSinceCleared();
    state.counters["fields"] = fields;
    state.counters["requests"] = received;
    if (fields != g_rows)
        state.SkipWithError("not every row was built");
    if (received != 0)
        state.SkipWithError("the cached dialog sent the control manager something");
}
BENCHMARK(BM_ScanOptionsCached)->Unit(benchmark::kMicrosecond);

// The same rows, the same widgets and ranges, bound to no setting. With
// dressed, the sliders also get what the bound form gives every slider and
// the unbound form does not: its style sheet and its typed-entry box.
void sameRowsUnbound(benchmark::State &state, bool dressed)
{
    struct Prepared {
        QString label, unit;
        bool slider;
        int minimum, maximum, step;
        QStringList options;
    };
    // The rows as the dialog builds them, read from one dialog.
    QList<Prepared> rows;
    const std::unique_ptr<BScanDialog> scan(new BScanDialog);
    for (int i = 0; i < scan->fieldCount(); ++i) {
        DialogField *field = scan->field(i);
        if (auto *slider = qobject_cast<SliderField *>(field)) {
            const S::SettingLimits limits = Settings::limits(slider->settingId());
            rows.append({slider->label(), slider->unit(), true, limits.minimum(), limits.maximum(), limits.step(), {}});
        } else if (auto *choice = qobject_cast<EnumField *>(field)) {
            rows.append({choice->label(), QString(), false, 0, 0, 0, choice->options()});
        }
    }
    int fields = 0;
    for (auto _ : state) {
        auto *dialog = new SmartDialog(QStringLiteral("Scan Options"), DialogField::TRANSLUCENT, false, true);
        for (const Prepared &row : rows) {
            if (row.slider) {
                auto *slider = new SliderField(row.label, row.unit, row.minimum, row.maximum, row.step);
                if (dressed) {
                    slider->slider()->setStyleSheet(SliderStyle());
                    slider->installEdit();
                }
                dialog->AddField(slider);
            } else {
                dialog->AddField(new EnumField(S::INVALID, row.label, row.options));
            }
        }
        fields = dialog->fieldCount();
        delete dialog;
    }
    state.counters["fields"] = fields;
}

void BM_SameRowsUnbound(benchmark::State &state)
{
    sameRowsUnbound(state, false);
}
BENCHMARK(BM_SameRowsUnbound)->Unit(benchmark::kMicrosecond);

void BM_SameRowsUnboundDressed(benchmark::State &state)
{
    sameRowsUnbound(state, true);
}
BENCHMARK(BM_SameRowsUnboundDressed)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!prepareWidgetBench(root, "bench_scanoptions"))
        return 1;
    QApplication app(argc, argv);
    sim::ControlManagerSim cm;
    if (!startBenchControlManager(cm, "bench_scanoptions"))
        return 1;
    // The advanced block with the sigma row; the line density already a text.
    cm.setValue(S::ADVANCED_SCAN_OPTIONS, "On");
    cm.setValue(S::RX_DYN_AP_WIN_INDEX, "3");
    cm.setValue(S::LINE_DENSITY, "Medium");
    Settings::setHost(CPF_LOOPBACK_HOST);
    g_cm = &cm;
    // The first dialog fills the cache.
    const auto *first = new BScanDialog;
    g_rows = first->fieldCount();
    delete first;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
