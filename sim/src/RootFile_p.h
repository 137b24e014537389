#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

// Writes content to path, making its folders first; the file is rewritten in
// place (not replaced), so a file watcher on it keeps watching.
bool writeRootFile(const QString &path, const QByteArray &content);

} // namespace sim
