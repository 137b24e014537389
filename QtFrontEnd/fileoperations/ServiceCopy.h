#pragma once

#include <QString>
#include <QStringList>

// Service updates from a stick into the installation, done in this process:
// a mount folder is outside input and never reaches a shell.
namespace ServiceCopy {

// The installation's folders a service update replaces as a whole ("bin" and
// "lua" of "/usr/local/veltrin"), and the path of one of its entries; device
// paths.
QString installPath(const QString &name);
QStringList updatedFolders();

// Copies every entry of the folder source whose name does not start with "."
// into the folder target (made when missing), folders recursively with all
// they hold; what target holds besides stays. All or nothing: the new set is
// put together in a folder beside target (target's entries, then source's
// over them), flushed to the disk and swapped in by one exchange of names
// (StagedFiles; where the file system cannot exchange two names, the old set
// steps aside first and comes back when the new one cannot take its place),
// so a failure at any entry, a killed process or a cut power leaves the old
// set whole, and a program running from an old file keeps its text. Files
// keep their executable bits, links are copied as links; a target that is a
// link to a folder stays a link, its folder being the one replaced. False,
// with the reason, when source has no such entry or anything could not be
// copied.
bool copyFolder(const QString &source, const QString &target, QString *reason = nullptr);

// What an update of target cut short left (a host path): a set that had
// stepped aside with none under its own name takes its name back; a set half
// put together beside it, or an old one left aside, goes. Run as the front
// end starts, before anything reads the folder, and before each update.
void settleInterruptedUpdate(const QString &target);

// Replaces the file target by a copy of the file source as one step: written
// beside it, flushed to the disk, renamed over it. A reader (the next start)
// finds either the old file or the whole new one, never part of one.
bool replaceFile(const QString &source, const QString &target, QString *reason = nullptr);

} // namespace ServiceCopy
