/*
 * Writes small shell scripts at the device's tool paths under a root, each handing over to a
 * program found on the machine's PATH.
 */
#include "ExportTools.h"

#include "StubTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace sim {

const char *const ExportTools::kProbe = "/usr/local/veltrin/bin/avprobe";
const char *const ExportTools::kRepack = "/usr/local/veltrin/bin/avconv";
const char *const ExportTools::kBuild = "/usr/local/veltrin/bin/xml2dcm";

namespace {
// Quotes text for sh: a quote inside closes the string, adds an escaped quote and reopens it, so
// a'b becomes 'a'\''b'.
QByteArray shellQuote(const QByteArray &text)
{
    QByteArray quoted = text;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

bool writeWrapper(const QString &root, const char *devicePath, const char *program, const QByteArray &fixedArguments)
{
    const QString host = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (host.isEmpty())
        return false;
    const QString path = root + QString::fromLatin1(devicePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // exec replaces the shell, so the caller gets the program's own exit status.
    const QByteArray script
        = "#!/bin/sh\nexec " + shellQuote(QFile::encodeName(host)) + fixedArguments + " \"$@\"\n";
    return StubTool::writeScript(path, script);
}
} // namespace

bool ExportTools::install(const QString &root)
{
    // Each wrapper is tried even when an earlier one failed, so one missing program does not keep
    // out the others.
    const bool probe = writeWrapper(root, kProbe, "ffprobe", " -of ini");
    const bool repack = writeWrapper(root, kRepack, "ffmpeg", " -nostdin -hide_banner");
    const bool build = writeWrapper(root, kBuild, "xml2dcm", QByteArray());
    return probe && repack && build;
}

} // namespace sim
