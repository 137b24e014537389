#pragma once

#include <QString>
#include <QStringList>

// The value pop-up of the Doppler menus' and scan dialogs' PRF and frequency
// keys, without widgets: the control manager pushes each option list as one
// text, so whatever arrives there (empty, words, numbers out of any range)
// must read as a text, never as a crash.
namespace DoppFreqPopupText {

// An option list split at ",", empty entries kept: entry i belongs to index
// value i, so an empty entry must not move the ones after it.
QStringList entries(const QString &options);

// The pop-up text of index value index: the entry as a number (0 when it is
// none) times scale, printed with precision decimals, a blank and unit; for
// an index outside the list the range message with the number of entries.
QString convert(const QString &options, int index, const QString &unit, int precision, float scale);

} // namespace DoppFreqPopupText
