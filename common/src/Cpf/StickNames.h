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

// Names that the stick holds as one entry share one key, and only those:
// every comparison of names on the stick (a plan's, a record's, a rename's)
// goes through here. The unit's sticks are mounted with the ISO 8859-1
// character set over names that are UTF-8 bytes, and vfat compares those
// bytes one by one after lowering each through that set's table; on UTF-8
// text that folds the ASCII letters and nothing else (a lowered lead byte
// never meets a continuation byte). Its lookups also leave out a name's
// trailing dots. So "Rex", "REX" and "rex." are one entry, "Zoé" and "ZOÉ"
// two. A path's key is the key of each of its levels.
QString key(const QString &name);
// Whether a and b name one entry of the stick.
inline bool same(const QString &a, const QString &b)
{
    return key(a) == key(b);
}

// The n-th name (n >= 2) for name when name itself is taken by another
// entry: "~n" before the extension of a file ("scan~2.jpg"), at the end of
// a folder's name ("Rex~2"), the stem shortened where the whole would be
// longer than FAT holds.
QString numbered(const QString &name, int n, bool isFolder);

// Whether name is one that the rule gives an entry whose name on the stick
// would be plain (stickName's answer): plain itself, or one of its numbered
// names, as the stick compares names (same()).
bool isSpellingOf(const QString &name, const QString &plain, bool isFolder);

} // namespace StickNames
