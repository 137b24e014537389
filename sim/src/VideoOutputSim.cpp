/*
 * Manages one format file and one stub command under a root folder. Nothing is cached: format()
 * reads the file each time and so also sees what another program wrote there.
 */
#include "VideoOutputSim.h"

#include "StubTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sim {

const char *const VideoOutputSim::kFormatFile = "/etc/sd_format.conf";
const char *const VideoOutputSim::kShutdown = "/sbin/shutdown";

VideoOutputSim::VideoOutputSim(const QString &root) : m_root(root)
{
}

bool VideoOutputSim::install(int shutdownExitCode) const
{
    const QString file = m_root + QLatin1String(kFormatFile);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // An existing file is kept, so a format chosen earlier survives another install.
    if (!QFileInfo::exists(file) && !setFormat(QByteArrayLiteral("pal")))
        return false;
    return StubTool::install(m_root, QLatin1String(kShutdown), {}, shutdownExitCode);
}

QByteArray VideoOutputSim::format() const
{
    QFile file(m_root + QLatin1String(kFormatFile));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool VideoOutputSim::setFormat(const QByteArray &format) const
{
    QFile file(m_root + QLatin1String(kFormatFile));
    // Without emptying the file first, writing pal over ntsc would leave palc.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(format) == format.size();
}

} // namespace sim
