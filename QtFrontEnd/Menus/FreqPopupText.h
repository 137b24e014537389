#pragma once

#include <QString>
#include <QStringList>

// The frequency pop-up of the home menu's "Freq" keys, without widgets: the
// control manager pushes the probe's frequency list as one text, so whatever
// arrives there (empty, words, numbers too large for an int) must read as a
// text, never as a crash.
namespace FreqPopupText {

// FREQUENCY_OPTIONS split at ",", empty entries kept: entry i belongs to
// FREQUENCY_INDEX i, so an empty entry must not move the ones after it.
QStringList entries(const QString &options);

// The pop-up text of FREQUENCY_INDEX value index: "%1 MHz" with one decimal
// for an entry in whole kHz, any other entry as it is, and the range message
// with the number of entries for an index outside the list.
QString convert(const QString &options, int index);

} // namespace FreqPopupText
