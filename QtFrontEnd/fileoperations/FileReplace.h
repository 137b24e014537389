#pragma once

#include <QString>

#include <QtGlobal>

// Replacing a stored file by a rewritten copy so that a crash, a cut power or
// a full store at any moment leaves either the old file or the new one,
// whole: the copy is written beside the original under a temporary name,
// flushed to disk, renamed over the original in one step, and then the
// folder's entry is flushed too (StagedFiles, one file). The original is
// never removed or cut first. Every step asks the fault seam (FileFaults).
namespace FileReplace {

// The temporary name beside path (StagedFiles' rule: "/a/b.jpg" gives
// "/a/.b.jpg.tmp"), hidden, so that no browser lists a copy left by a crash.
QString temporaryPath(const QString &path);

// Creates the temporary file of path for writing, exclusively (a leftover of
// an earlier crash is removed first, a link there never followed), with the
// permissions of the open original sourceFd. The descriptor, or -1.
int createTemporary(const QString &path, int sourceFd);

// Appends length bytes of from, starting at offset, to to (at its current
// position), starting each block's write-back at once. False on a short
// copy or an error.
bool copyRange(int from, qint64 offset, qint64 length, int to);

// Writes all of the bytes to fd at its current position.
bool writeAll(int fd, const char *data, qint64 length);

enum class Commit {
    // The new file is under path, flushed with its folder.
    Done,
    // path is as it was; the temporary is gone.
    NotReplaced,
    // The new file is whole under path, but its folder could not be
    // flushed: a cut power could still bring the old one back. Not a reason
    // to undo anything done with the new file.
    NotDurable,
};

// Flushes the temporary file (or folder), renames it over path (path may lie
// in another folder of the same file system) and flushes the folders.
Commit commit(const QString &temporary, const QString &path);

// Removes a temporary file that will not be committed.
void discard(const QString &temporary);

} // namespace FileReplace
