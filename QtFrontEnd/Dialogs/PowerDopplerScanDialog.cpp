/*
 * Builds the power Doppler settings dialog from a constant table. Each entry pairs a caption and a
 * kind of control with the setting it edits; the index sliders also name the setting that holds
 * their options, and the other kinds leave that place INVALID. The constructor hands the table to
 * the DopplerScanRows helpers, which add the rows and then the keys.
 */
#include "PowerDopplerScanDialog.h"

#include "DopplerScanRows_p.h"

namespace {
using S = Cfg_Settings;
using DopplerScanRows::Kind;
using DopplerScanRows::Row;

// Power Doppler shows no direction: no baseline, colour map or inversion.
// PRF, frequency, pulses, aperture, synthetic beams and dual view are the
// colour flow's settings. "Turbulance" is this dialog's own spelling.
constexpr Row kRows[] = {
    {"PRF", Kind::IndexSlider, S::CFM_PRF_INDEX, S::CFM_PRF_OPTIONS, "Hz", false},
    {"Wall Filter", Kind::RangeSlider, S::CPD_WALL, S::INVALID, "", false},
    {"Dual", Kind::Switch, S::CFM_DUAL, S::INVALID, "", false},
    {"Steer", Kind::RangeSlider, S::STEER, S::INVALID, "", true},
    {"% Scan Size", Kind::Slider, S::SCAN_SIZE, S::INVALID, "", true},
    {"Doppler Frequency", Kind::IndexSlider, S::CFM_FREQ_INDEX, S::CFM_FREQ_OPTIONS, "kHz", false},
    {"No of TX pulse", Kind::Slider, S::CFM_NOFTX, S::INVALID, "", false},
    {"TX focus", Kind::Slider, S::CPD_TXFOCUS, S::INVALID, "", false},
    {"TX aperture", Kind::Slider, S::CFM_TXAP, S::INVALID, "", false},
    {"Doppler Speckle", Kind::Switch, S::CPD_SPECKLE, S::INVALID, "", false},
    {"Lateral Filter", Kind::Slider, S::CPD_LATFILT, S::INVALID, "", false},
    {"Radial Filter", Kind::Slider, S::CPD_RADFILT, S::INVALID, "", false},
    {"Persistence", Kind::Slider, S::CPD_TEMPFILT, S::INVALID, "", false},
    {"Strength High Threshold", Kind::Slider, S::CPD_TH_SHIGH, S::INVALID, "", false},
    {"Strength Low Threshold", Kind::Slider, S::CPD_TH_SLOW, S::INVALID, "", false},
    {"Turbulance Threshold", Kind::Slider, S::CPD_TH_L, S::INVALID, "", false},
    {"Quality Threshold", Kind::Slider, S::CPD_TH_Q, S::INVALID, "", false},
    {"Quality LUT", Kind::Slider, S::CPD_QL_LUT, S::INVALID, "", false},
    {"Packet Size", Kind::Slider, S::CPD_TIMEVECSIZE, S::INVALID, "", false},
    {"Synthetic Beam", Kind::Slider, S::CFM_SYNTH, S::INVALID, "", false},
};
} // namespace

PowerDopplerScanDialog::PowerDopplerScanDialog()
    : SmartDialog(QStringLiteral("Power Doppler Scan Settings"), DialogField::TRANSLUCENT, false, true)
{
    DopplerScanRows::addRows(*this, kRows);
    // The gain keys work on CPD_FLOW, which has no row in the table.
    DopplerScanRows::addGainKeys(*this, S::CPD_FLOW);
    // The same pair of settings as in the table's PRF row: changing one place alone would leave
    // the keys and the slider working on different settings.
    DopplerScanRows::addPrfKeys(*this, S::CFM_PRF_INDEX, S::CFM_PRF_OPTIONS);
    DopplerScanRows::addSteerAndScanSizeKeys(*this);
}
