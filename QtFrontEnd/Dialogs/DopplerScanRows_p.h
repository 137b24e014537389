#pragma once

// Rows and keys shared by the Doppler scan dialogs.

#include "Cfg_Settings.h"

#include <QStringList>

#include <span>

class DialogField;
class SmartDialog;
class SoftKeyBar;

namespace DopplerScanRows {

enum class Kind {
    IndexSlider, // over an index setting, showing the entry of its options
    RangeSlider, // range and step follow the live limits
    Slider,
    Switch, // On/Off
};

struct Row {
    const char *label;
    Kind kind;
    Cfg_Settings::SettingId id;
    Cfg_Settings::SettingId options; // index sliders only
    const char *unit;
    // Only on one soft-key row: with two rows the dialog has keys for it.
    bool oneRowOnly;
};

// Adds rows top to bottom as left-aligned rows of their own; one-row-only
// rows are skipped on two soft-key rows.
void addRows(SmartDialog &dialog, std::span<const Row> rows);

// An option list as the unit pushed it; empty entries keep their place.
QStringList optionsOf(Cfg_Settings::SettingId id);

// "DGain" up and down on setting, in dB.
void addGainKeys(SoftKeyBar &bar, Cfg_Settings::SettingId setting);
// "PRF" up and down on index, its pop-up the frequency of the entry of
// options in kHz.
void addPrfKeys(SoftKeyBar &bar, Cfg_Settings::SettingId index, Cfg_Settings::SettingId options);
// With two soft-key rows: "Steer" left (down) and right (up) in degrees,
// then "Scan Size +" and "Scan Size -" in per cent; nothing on one row.
void addSteerAndScanSizeKeys(SoftKeyBar &bar);

} // namespace DopplerScanRows
