/*
 * Creates or truncates a file with the given bytes, reporting failure when the folder, the open or
 * a short write goes wrong.
 */
#include "RootFile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sim {

bool writeRootFile(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

} // namespace sim
