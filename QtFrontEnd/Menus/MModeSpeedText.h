#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The sweep-time pop-up of the B+M menu's speed keys, without widgets: the
// control manager pushes the probe's speed list as one text, so whatever
// arrives there (empty, words, decimals, numbers too large for an int) must
// read as a number or as nothing, never as a crash.
namespace MModeSpeedText {

// M_MODE_SPEED_OPTIONS split at ",", empty entries kept: entry i belongs to
// M_MODE_SPEED_INDEX i, so an empty entry must not move the ones after it.
QStringList entries(const QString &options);

// The sweep time in whole seconds of M_MODE_SPEED_INDEX value index: the
// entry as a decimal integer, 0 for an entry that is none (a decimal such as
// "1.5", a word, an empty entry). Nothing for an index outside the list, so
// that the pop-up keeps what it showed.
std::optional<int> seconds(const QString &options, int index);

} // namespace MModeSpeedText
