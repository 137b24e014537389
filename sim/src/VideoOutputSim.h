#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

// The SD video output as the front end sees it under a device root: the
// system file "/etc/sd_format.conf" that the boot reads the format from
// ("pal" or "ntsc", no line end), and the recording "/sbin/shutdown" stub
// that the restart after a format change runs (sim::StubTool::calls tells
// how it was called).
class VideoOutputSim
{
public:
    static const char *const kFormatFile; // "/etc/sd_format.conf"
    static const char *const kShutdown; // "/sbin/shutdown"

    explicit VideoOutputSim(const QString &root);

    // The folder "/etc" with the file ("pal" unless one is there) and the
    // stub, which exits with shutdownExitCode.
    bool install(int shutdownExitCode = 0) const;
    // The file's bytes; empty when there is none.
    QByteArray format() const;
    bool setFormat(const QByteArray &format) const;

private:
    QString m_root;
};

} // namespace sim
