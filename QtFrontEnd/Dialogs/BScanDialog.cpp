#include "BScanDialog.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "EnumField.h"
#include "IndexLookupSliderField.h"
#include "MyDialog.h"
#include "Settings.h"
#include "SliderField.h"

namespace {
using S = Cfg_Settings;

// The dialog's width once the sigma row is there: wide enough for its
// caption beside the window names, and the same every time it opens.
constexpr int kWidthWithSigma = 370;

enum class Kind { Slider, IndexSlider, Switch };

struct ScanRow {
    const char *label;
    Kind kind;
    S::SettingId id;
    S::SettingId options; // index sliders only
    const char *unit;
};

// The B-mode rows before the harmonic-imaging row, top to bottom.
constexpr ScanRow kScanRows[] = {
    {"Image Width", Kind::Slider, S::NOF_BEAMS, S::INVALID, "%"},
    {"Persistence", Kind::Slider, S::PERSISTENCE, S::INVALID, ""},
    {"FPGA Persistence", Kind::Slider, S::FPGA_PERSISTENCE, S::INVALID, ""},
    {"Speckle Filter", Kind::Slider, S::SPECKLE, S::INVALID, ""},
    {"Contrast", Kind::Slider, S::CONTRAST, S::INVALID, ""},
    {"Enhance", Kind::Slider, S::ENHANCE, S::INVALID, ""},
    {"Gamma", Kind::Slider, S::GAMMA, S::INVALID, ""},
    {"Sound Velocity", Kind::Slider, S::SOUND_VELOCITY, S::INVALID, ""},
    {"Image Steer", Kind::Slider, S::SHIFT_1ST, S::INVALID, ""},
    {"Min Frame Rate", Kind::IndexSlider, S::MIN_FRATE_INDEX, S::MIN_FRATE_OPTIONS, "Hz"},
    {"Extended View", Kind::Switch, S::EXTENDED_VIEW_FPGA, S::INVALID, ""},
    {"Fit Whole Image", Kind::Switch, S::HORIZONTAL_FIT, S::INVALID, ""},
};

// The rows after it, before the line-density choice.
constexpr ScanRow kBeamRows[] = {
    {"Compounding", Kind::Slider, S::MULTIBEAM, S::INVALID, ""},
    {"Synthetic", Kind::Slider, S::BEAM_SYNTH, S::INVALID, ""},
};

// The advanced rows above the window row.
constexpr ScanRow kAdvancedRows[] = {
    {"AComp P-Mode", Kind::Switch, S::ACOMP_PMODE, S::INVALID, ""},
    {"AComp angle", Kind::Slider, S::ACOMP_ANGLE, S::INVALID, "\u00B0"},
    {"AComp nof angles", Kind::Slider, S::ACOMP_ACOUNT, S::INVALID, ""},
    {"ASymm-TX", Kind::Slider, S::ASYM_TXAPP, S::INVALID, ""},
    {"Power saving", Kind::Switch, S::POWER_OPT, S::INVALID, ""},
    {"Lat-Filter", Kind::Slider, S::LATERAL_FILTER, S::INVALID, ""},
};

DialogField *makeField(const ScanRow &row)
{
    const QString label = QString::fromUtf8(row.label);
    const QString unit = QString::fromUtf8(row.unit);
    switch (row.kind) {
    case Kind::Slider: return new SliderField(row.id, label, unit);
    case Kind::IndexSlider: return new IndexLookupSliderField(row.id, row.options, label, unit);
    case Kind::Switch: return new EnumField(row.id, label, DialogField::offOn());
    }
    return nullptr;
}

// An option list as the unit sends it; empty entries keep their place, so
// that positions stay the unit's positions.
QStringList optionsOf(S::SettingId id)
{
    return Settings::value(id).toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// Whether a slider of id may move: limits with no step or an empty range
// leave it disabled whatever else would enable it.
bool movable(S::SettingId id)
{
    const S::SettingLimits limits = Settings::limits(id);
    return limits.enabled() && limits.step() != 0 && limits.minimum() < limits.maximum();
}
} // namespace

BScanDialog::BScanDialog() : SmartDialog(QStringLiteral("Scan Options"), DialogField::TRANSLUCENT, false, true)
{
    normaliseLineDensity();
    AddScanFields();
    if (Settings::value(S::ADVANCED_SCAN_OPTIONS).toString().toLower().contains(QLatin1String("on")))
        addAdvancedFields();
}

BScanDialog::BScanDialog(const QString &title, DialogField::Opacity opacity) : SmartDialog(title, opacity, false, true)
{
}

// The unit may hold the line density as a position in its option list; the
// choice shows option texts, so a position is turned into its text before
// the choice is made.
void BScanDialog::normaliseLineDensity()
{
    bool isInteger = false;
    const int position = Settings::value(S::LINE_DENSITY).toString().toInt(&isInteger);
    if (!isInteger) {
        cpf_trace(0, "TRACE: LINE DENSITY IS NOT AN INTEGER!\n");
        return;
    }
    const QStringList options = optionsOf(S::LINE_DENSITY_OPTIONS);
    if (position < 0 || position >= options.size()) {
        // There is no text to write; guessing one would change the image.
        CPF_LOG(WARN, "BScanDialog") << "LINE_DENSITY " << position << " is no position in the option list (size "
                                     << int(options.size()) << "); left as it is";
        return;
    }
    Settings::setValue(S::LINE_DENSITY, options.at(position), Ctl_MsgPayload::APPLY_NORMAL);
}

void BScanDialog::AddScanFields()
{
    for (const ScanRow &row : kScanRows)
        AddField(makeField(row), false);
    // Probes with several harmonic levels get a slider, the others a switch.
    if (Settings::limits(S::TISSUE_HARMONIC_IMAGING).maximum() > 1)
        AddField(new SliderField(S::TISSUE_HARMONIC_IMAGING, QStringLiteral("THI"), QString()), false);
    else
        AddField(new EnumField(S::TISSUE_HARMONIC_IMAGING, QStringLiteral("THI"), DialogField::offOn()), false);
    for (const ScanRow &row : kBeamRows)
        AddField(makeField(row), false);
    AddField(new EnumField(S::LINE_DENSITY, QStringLiteral("Line Density"), optionsOf(S::LINE_DENSITY_OPTIONS)), false);
}

DialogField *BScanDialog::AddField(DialogField *field, bool sameRow)
{
    return SmartDialog::AddField(field, sameRow, Qt::AlignLeft);
}

// The advanced rows go straight to the framework's form: a subclass's hook
// places B-mode rows, and these are no B-mode rows of its.
void BScanDialog::addAdvancedFields()
{
    for (const ScanRow &row : kAdvancedRows)
        SmartDialog::AddField(makeField(row), false, Qt::AlignLeft);
    auto *window = SmartDialog::AddField(new IndexLookupSliderField(S::RX_DYN_AP_WIN_INDEX, S::RX_DYN_AP_WIN_OPTIONS,
                                             QStringLiteral("RX-AP Window"), QString()),
        false, Qt::AlignLeft);
    if (!window || !window->isEnabled())
        return;
    m_sigma = SmartDialog::AddField(
        new SliderField(S::GAUSSIAN_WIN_SIGMA, QStringLiteral("&sigma;<sub>Gaussian</sub>"), QString()), false,
        Qt::AlignLeft);
    handleWinChanged(window->sliderPosition());
    connect(window, &SliderField::valueChanged, this, &BScanDialog::handleWinChanged);
    dialogWindow()->setFixedWidth(kWidthWithSigma);
}

void BScanDialog::handleWinChanged(int index)
{
    if (!m_sigma)
        return;
    const QStringList windows = optionsOf(S::RX_DYN_AP_WIN_OPTIONS);
    if (index < 0 || index >= windows.size())
        return;
    m_sigma->setEnabled(windows.at(index).toLower() == QLatin1String("gaussian") && movable(S::GAUSSIAN_WIN_SIGMA));
}
