/*
 * Builds the pulse wave scan settings dialog from a constant table: the constructor hands the rows
 * to DopplerScanRows, adds the FFT size field separately, then has the same helpers add the gain
 * and PRF keys. Fields and keys are given the ids of the settings they work on, not values.
 */
#include "PulseWaveDopplerScanDialog.h"

#include "DopplerScanRows_p.h"
#include "EnumField.h"

namespace {
using S = Cfg_Settings;
using DopplerScanRows::Kind;
using DopplerScanRows::Row;

// The two IndexSlider rows name a pair of settings, the index and the options it points into, and
// carry a unit; the other rows name one setting and leave the second INVALID.
constexpr Row kRows[] = {
    {"PRF", Kind::IndexSlider, S::PWD_PRF_INDEX, S::PWD_PRF_OPTIONS, "Hz", false},
    {"Baseline", Kind::RangeSlider, S::PWD_SYMM, S::INVALID, "", false},
    {"Steer", Kind::RangeSlider, S::STEER, S::INVALID, "", false},
    {"Speed", Kind::RangeSlider, S::PWD_SPEED, S::INVALID, "", false},
    {"Gate Angle", Kind::RangeSlider, S::GATE_ANGLE, S::INVALID, "", false},
    {"Invert", Kind::Switch, S::DOPPLER_INVERT, S::INVALID, "", false},
    {"Speaker Volume", Kind::Slider, S::SPEAKER_VOLUME, S::INVALID, "", false},
    {"PWD Frequency", Kind::IndexSlider, S::PWD_FREQ_INDEX, S::PWD_FREQ_OPTIONS, "kHz", false},
    {"No of TX pulse", Kind::Slider, S::PWD_NOFTX, S::INVALID, "", false},
    {"TX focus", Kind::Slider, S::PWD_TXFOCUS, S::INVALID, "", false},
    {"TX aperture", Kind::Slider, S::PWD_TXAP, S::INVALID, "", false},
    {"PWD Speckle", Kind::Switch, S::PWD_SPECKLE, S::INVALID, "", false},
    {"Synthetic Beam", Kind::Slider, S::PWD_SYNTH, S::INVALID, "", false},
    {"Wall Filter", Kind::RangeSlider, S::PWD_WALL, S::INVALID, "", false},
    {"Duplex", Kind::Switch, S::PWD_DUPLEX, S::INVALID, "", false},
};
} // namespace

PulseWaveDopplerScanDialog::PulseWaveDopplerScanDialog()
    : SmartDialog(QStringLiteral("Pulse Wave Scan Settings"), DialogField::TRANSLUCENT, false, true)
{
    DopplerScanRows::addRows(*this, kRows);
    // The sizes the probe offers now; a list pushed while the dialog is open
    // shows the next time it opens.
    SmartDialog::AddField(new EnumField(S::PWD_FFTSIZE_INDEX, QStringLiteral("FFT Size"),
                              DopplerScanRows::optionsOf(S::PWD_FFTSIZE_OPTIONS)),
        false, Qt::AlignLeft);
    DopplerScanRows::addGainKeys(*this, S::PWD_FLOW);
    // The same index and options pair as in the PRF row of the table: change both together, or the
    // keys and the slider work on different settings.
    DopplerScanRows::addPrfKeys(*this, S::PWD_PRF_INDEX, S::PWD_PRF_OPTIONS);
}
