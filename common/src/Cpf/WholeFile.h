#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Replaces the file at path (a host path) by bytes as one step: written to a
// temporary file beside it, synced, made readable by all (written by the
// owner), and renamed over it. A reader never sees half a file, a link
// planted at the name is replaced rather than followed, and a failed write
// leaves the previous file whole. False, with the reason, on failure.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// The same with the permissions the file is given instead of read by all
// (for example owner only, for a file that holds secrets). The file never
// lies under its name with wider permissions than these.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions,
    QString *reason = nullptr);
