#pragma once

#include <QString>

#include <QtGlobal>

// Replacing a stored file by a rewritten copy so that a crash, a cut power or
// a full store at any moment leaves either the old file or the new one,
// whole: the copy is written beside the original under a temporary name,
// flushed to disk, renamed over the original in one step, and then the
// folder's entry is flushed too. The original is never removed or cut first.
namespace FileReplace {

// The steps a test can make fail as if the system had refused them.
enum class Step { Create, Write, SyncFile, Rename, SyncFolder };
// Called before each step; true makes the step fail (errno EIO). Tests only;
// nullptr (the default) runs every step for real.
using FaultHook = bool (*)(Step step);
void setFaultHook(FaultHook hook);

// The temporary name beside path: hidden, so that no browser lists a copy
// left by a crash ("/a/b.jpg" gives "/a/.b.jpg.tmp").
QString temporaryPath(const QString &path);

// Creates the temporary file of path for writing, exclusively (a leftover of
// an earlier crash is removed first), with the permissions of the open
// original sourceFd. The descriptor, or -1.
int createTemporary(const QString &path, int sourceFd);

// Appends length bytes of from, starting at offset, to to (at its current
// position). False on a short copy or an error.
bool copyRange(int from, qint64 offset, qint64 length, int to);

// Writes all of the bytes to fd at its current position.
bool writeAll(int fd, const char *data, qint64 length);

// Flushes the temporary file, renames it over path and flushes the folder.
// On a failure before the rename the temporary file is removed and path is
// left as it was; a folder that cannot be flushed after it fails as well,
// with path already replaced by the whole new file.
bool commit(const QString &temporary, const QString &path);

// Removes a temporary file that will not be committed.
void discard(const QString &temporary);

} // namespace FileReplace
