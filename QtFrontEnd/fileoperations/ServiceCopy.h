#pragma once

#include <QString>

// Service updates from a stick into the installation, done in this process:
// a mount folder is outside input and never reaches a shell.
namespace ServiceCopy {

// Copies every entry of the folder source whose name does not start with "."
// into the folder target (made when missing), folders recursively with all
// they hold. A file already in target is replaced as a whole (a new file
// renamed over it, so a program running from it keeps its old text); files
// keep their executable bits, links are copied as links. False, with the
// reason, when source has no such entry or anything could not be copied.
bool copyFolder(const QString &source, const QString &target, QString *reason = nullptr);

// Replaces the file target by a copy of the file source as one step: written
// beside it, flushed to the disk, renamed over it. A reader (the next start)
// finds either the old file or the whole new one, never part of one.
bool replaceFile(const QString &source, const QString &target, QString *reason = nullptr);

} // namespace ServiceCopy
