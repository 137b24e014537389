#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Replaces the file at path (a host path) by bytes as one step: written to a
// temporary file beside it, synced, made readable by all (written by the
// owner), renamed over it, and the folder synced, so that a killed process or
// a cut power finds the previous file or the new one, whole. A link planted
// at the name is replaced rather than followed, and a failed write leaves the
// previous file whole. False, with the reason, on failure; a folder that
// cannot be synced after the rename is such a failure too (the new file is in
// place, but may not survive a cut power).
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// The same with the permissions the file is given instead of read by all
// (for example owner only, for a file that holds secrets). The file never
// lies under its name with wider permissions than these.
bool writeWholeFile(
    const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions, QString *reason = nullptr);
