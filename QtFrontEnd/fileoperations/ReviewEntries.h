#pragma once

#include <QString>

// The review browser's Delete and Rename of one entry, without widgets. An
// entry on a USB stick goes through the stick's handle (UsbStick: never
// through a link on the stick, a new name as FAT holds it); one on the
// unit's own storage by its path. A path under "/media/" that no listed
// drive holds (a stick pulled meanwhile) is never written: its mount folder
// left behind is the unit's own storage.
namespace ReviewEntries {

// Removes the entry at path (a device path strictly inside root, the
// browsed location's folder): a folder with everything below it, a file, or
// a link (never what it points at). False when path is not inside root or
// the entry could not be removed.
bool remove(const QString &path, const QString &root);

enum class Renamed {
    Done,
    // Another entry of the folder has the name (on a stick: without regard
    // to case); nothing changed.
    NameTaken,
    // On a stick, a name the unit keeps for its own files there
    // (ReservedStickNames); nothing changed.
    Reserved,
    Failed,
};

// Renames the entry name of folder (a device path) to newName; taken gets
// the name asked for, on a stick the name FAT holds for it.
Renamed rename(const QString &folder, const QString &name, const QString &newName, QString *taken);

} // namespace ReviewEntries
