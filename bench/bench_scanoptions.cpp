// "Scan Options" (every row, the advanced block and the sigma row) built with
// every setting it reads already in the settings cache, against the same rows
// built bound to no setting, in the same run. The cached dialog must send the
// control manager nothing: the benchmark counts what the stand-in received
// while it ran. Offscreen platform; the control-manager stand-in on its fixed
// port: run it alone.
#include "BScanDialog.h"
#include "BootEnvironment.h"
#include "ClickableSlider.h"
#include "ControlManagerSim.h"
#include "Ctl_MgrIf.h"
#include "EnumField.h"
#include "Settings.h"
#include "SliderField.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>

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

enum class Kind { Slider, Switch, Choice };
struct Row {
    const char *label;
    Kind kind;
    S::SettingId id;
    S::SettingId options; // index sliders: their list; choices: theirs
    const char *unit;
};
// The rows of the dialog as it opens with the advanced block and the sigma
// row, in its order.
const Row kRows[] = {
    {"Image Width", Kind::Slider, S::NOF_BEAMS, S::INVALID, "%"},
    {"Persistence", Kind::Slider, S::PERSISTENCE, S::INVALID, ""},
    {"FPGA Persistence", Kind::Slider, S::FPGA_PERSISTENCE, S::INVALID, ""},
    {"Speckle Filter", Kind::Slider, S::SPECKLE, S::INVALID, ""},
    {"Contrast", Kind::Slider, S::CONTRAST, S::INVALID, ""},
    {"Enhance", Kind::Slider, S::ENHANCE, S::INVALID, ""},
    {"Gamma", Kind::Slider, S::GAMMA, S::INVALID, ""},
    {"Sound Velocity", Kind::Slider, S::SOUND_VELOCITY, S::INVALID, ""},
    {"Image Steer", Kind::Slider, S::SHIFT_1ST, S::INVALID, ""},
    {"Min Frame Rate", Kind::Slider, S::MIN_FRATE_INDEX, S::MIN_FRATE_OPTIONS, "Hz"},
    {"Extended View", Kind::Switch, S::EXTENDED_VIEW_FPGA, S::INVALID, ""},
    {"Fit Whole Image", Kind::Switch, S::HORIZONTAL_FIT, S::INVALID, ""},
    {"THI", Kind::Slider, S::TISSUE_HARMONIC_IMAGING, S::INVALID, ""},
    {"Compounding", Kind::Slider, S::MULTIBEAM, S::INVALID, ""},
    {"Synthetic", Kind::Slider, S::BEAM_SYNTH, S::INVALID, ""},
    {"Line Density", Kind::Choice, S::LINE_DENSITY, S::LINE_DENSITY_OPTIONS, ""},
    {"AComp P-Mode", Kind::Switch, S::ACOMP_PMODE, S::INVALID, ""},
    {"AComp angle", Kind::Slider, S::ACOMP_ANGLE, S::INVALID, "\u00B0"},
    {"AComp nof angles", Kind::Slider, S::ACOMP_ACOUNT, S::INVALID, ""},
    {"ASymm-TX", Kind::Slider, S::ASYM_TXAPP, S::INVALID, ""},
    {"Power saving", Kind::Switch, S::POWER_OPT, S::INVALID, ""},
    {"Lat-Filter", Kind::Slider, S::LATERAL_FILTER, S::INVALID, ""},
    {"RX-AP Window", Kind::Slider, S::RX_DYN_AP_WIN_INDEX, S::RX_DYN_AP_WIN_OPTIONS, ""},
    {"&sigma;<sub>Gaussian</sub>", Kind::Slider, S::GAUSSIAN_WIN_SIGMA, S::INVALID, ""},
};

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
    if (fields != int(std::size(kRows)))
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
        Kind kind;
        int minimum, maximum, step;
        QStringList options;
    };
    QList<Prepared> rows;
    for (const Row &row : kRows) {
        const S::SettingLimits limits = Settings::limits(row.id);
        rows.append({QString::fromUtf8(row.label), QString::fromUtf8(row.unit), row.kind, limits.minimum(),
            limits.maximum(), limits.step(),
            row.kind == Kind::Choice ? Settings::value(row.options).toString().split(QLatin1Char(','))
                                     : DialogField::offOn()});
    }
    int fields = 0;
    for (auto _ : state) {
        auto *dialog = new SmartDialog(QStringLiteral("Scan Options"), DialogField::TRANSLUCENT, false, true);
        for (const Prepared &row : rows) {
            if (row.kind == Kind::Slider) {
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
    qputenv("VELTRIN_ROOT", QFile::encodeName(root.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const sim::BootEnvironment env(root.path());
    if (!root.isValid() || !env.install() || !env.set(QStringLiteral("modelId"), QStringLiteral("ZOL3"))) {
        std::fprintf(stderr, "bench_scanoptions: the device root cannot be set up\n");
        return 1;
    }
    QApplication app(argc, argv);
    sim::ControlManagerSim cm;
    if (cm.start() != CPF_OK) {
        std::fprintf(stderr, "bench_scanoptions: port %u is taken\n", unsigned(sim::ControlManagerSim::PORT));
        return 1;
    }
    cm.setPushAfterSet(false);
    // The advanced block with the sigma row; the line density already a text.
    cm.setValue(S::ADVANCED_SCAN_OPTIONS, "On");
    cm.setValue(S::RX_DYN_AP_WIN_INDEX, "3");
    cm.setValue(S::LINE_DENSITY, "Medium");
    Settings::setHost(CPF_LOOPBACK_HOST);
    g_cm = &cm;
    // The first dialog fills the cache.
    delete new BScanDialog;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
