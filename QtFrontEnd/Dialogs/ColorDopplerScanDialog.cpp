/*
 * Builds the dialog from one constant table of rows plus three groups of keys. The constructor
 * hands the table to DopplerScanRows, then has the same helpers add the keys, so nothing here
 * handles an edit itself. Rows and keys meet only in the settings they name.
 */
#include "ColorDopplerScanDialog.h"

#include "DopplerScanRows_p.h"

namespace {
using S = Cfg_Settings;
using DopplerScanRows::Kind;
using DopplerScanRows::Row;

// The two IndexSlider rows pair an index setting with the options setting it belongs to, and they
// alone give a unit. Rows of another kind put S::INVALID and an empty text there. The last flag is
// true just for Steer and % Scan Size.
constexpr Row kRows[] = {
    {"PRF", Kind::IndexSlider, S::CFM_PRF_INDEX, S::CFM_PRF_OPTIONS, "Hz", false},
    {"Baseline", Kind::RangeSlider, S::CFM_SYMM, S::INVALID, "", false},
    {"Wall Filter", Kind::RangeSlider, S::CFM_WALL, S::INVALID, "", false},
    {"Steer", Kind::RangeSlider, S::STEER, S::INVALID, "", true},
    {"% Scan Size", Kind::Slider, S::SCAN_SIZE, S::INVALID, "", true},
    {"Dual", Kind::Switch, S::CFM_DUAL, S::INVALID, "", false},
    {"Doppler Frequency", Kind::IndexSlider, S::CFM_FREQ_INDEX, S::CFM_FREQ_OPTIONS, "kHz", false},
    {"No of TX pulse", Kind::Slider, S::CFM_NOFTX, S::INVALID, "", false},
    {"TX focus", Kind::Slider, S::CFM_TXFOCUS, S::INVALID, "", false},
    {"TX aperture", Kind::Slider, S::CFM_TXAP, S::INVALID, "", false},
    {"Doppler Speckle", Kind::Switch, S::CFM_SPECKLE, S::INVALID, "", false},
    {"Lateral Filter", Kind::Slider, S::CFM_LATFILT, S::INVALID, "", false},
    {"Radial Filter", Kind::Slider, S::CFM_RADFILT, S::INVALID, "", false},
    {"Persistence", Kind::Slider, S::CFM_TEMPFILT, S::INVALID, "", false},
    {"Color MAP", Kind::Slider, S::CFM_MAP, S::INVALID, "", false},
    {"Strength High Threshold", Kind::Slider, S::CFM_TH_SHIGH, S::INVALID, "", false},
    {"Strength Low Threshold", Kind::Slider, S::CFM_TH_SLOW, S::INVALID, "", false},
    {"Turbulence Threshold", Kind::Slider, S::CFM_TH_L, S::INVALID, "", false},
    {"Quality Threshold", Kind::Slider, S::CFM_TH_Q, S::INVALID, "", false},
    {"Quality LUT", Kind::Slider, S::CFM_QL_LUT, S::INVALID, "", false},
    {"Packet Size", Kind::Slider, S::CFM_TIMEVECSIZE, S::INVALID, "", false},
    {"Synthetic Beam", Kind::Slider, S::CFM_SYNTH, S::INVALID, "", false},
    {"Invert", Kind::Switch, S::DOPPLER_INVERT, S::INVALID, "", false},
};
} // namespace

ColorDopplerScanDialog::ColorDopplerScanDialog()
    : SmartDialog(QStringLiteral("Color Doppler Scan Settings"), DialogField::TRANSLUCENT, false, true)
{
    DopplerScanRows::addRows(*this, kRows);
    // CFM_FLOW has no row in the table, so these keys are the only place where this dialog names
    // it.
    DopplerScanRows::addGainKeys(*this, S::CFM_FLOW);
    // Takes the same index and options pair as the PRF row; change both together, or keys and
    // slider work on different settings.
    DopplerScanRows::addPrfKeys(*this, S::CFM_PRF_INDEX, S::CFM_PRF_OPTIONS);
    DopplerScanRows::addSteerAndScanSizeKeys(*this);
}
