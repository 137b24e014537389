#pragma once

#include <QString>

// How a name of the unit's own storage is written onto a USB stick. The
// unit's sticks are FAT, which refuses some characters the unit's own file
// system holds (a patient folder is the name the vet typed), silently drops
// a name's trailing dots ("Rex." would become "Rex"), refuses a trailing
// blank, and holds two names that differ only in case as one entry ("Rex"
// and "REX"). Every writer of a stick takes its names from here; the unit's
// own names never change.
namespace StickNames {

// The longest name FAT holds, in UTF-16 code units.
constexpr int kLongest = 255;

// The name a FAT stick holds for unitName: each character FAT refuses
// (control characters, " * / : < > ? \ |) and each trailing dot or blank
// replaced by "_", visibly; "", "." and ".." become "_". A name FAT holds as
// it is comes back unchanged.
QString stickName(const QString &unitName);

// Names that FAT holds as one entry share one key: FAT compares names
// without regard to case. (The key folds case over the whole of Unicode,
// more than some FAT mounts do: two names it tells apart are always two
// entries.)
QString key(const QString &name);

// The n-th name (n >= 2) for name when name itself is taken by another
// entry: "~n" before the extension of a file ("scan~2.jpg"), at the end of
// a folder's name ("Rex~2"), the stem shortened where the whole would be
// longer than FAT holds.
QString numbered(const QString &name, int n, bool isFolder);

// Whether name is one that the rule gives an entry whose name on the stick
// would be plain (stickName's answer): plain itself, or one of its numbered
// names, spelled exactly so.
bool isSpellingOf(const QString &name, const QString &plain, bool isFolder);

} // namespace StickNames
