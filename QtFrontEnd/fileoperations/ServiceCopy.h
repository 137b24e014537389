#pragma once

#include <QString>

// Service updates from a stick into the installation, done in this process:
// a mount folder is outside input and never reaches a shell.
namespace ServiceCopy {

// Copies every entry of the folder source whose name does not start with "."
// into the folder target (made when missing), folders recursively with all
// they hold; what target holds besides stays. All or nothing: the new set is
// put together in a folder beside target (target's entries, then source's
// over them), flushed to the disk and swapped in by one rename, so a failure
// at any entry, a killed process or a cut power leaves the old set whole, and
// a program running from an old file keeps its text. Files keep their
// executable bits, links are copied as links; a target that is a link to a
// folder stays a link, its folder being the one replaced. False, with the
// reason, when source has no such entry or anything could not be copied.
bool copyFolder(const QString &source, const QString &target, QString *reason = nullptr);

// Replaces the file target by a copy of the file source as one step: written
// beside it, flushed to the disk, renamed over it. A reader (the next start)
// finds either the old file or the whole new one, never part of one.
bool replaceFile(const QString &source, const QString &target, QString *reason = nullptr);

} // namespace ServiceCopy
