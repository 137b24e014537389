/*
 * Lays out update files in a stick's mount folder from two built-in tables and tells callers what
 * the bin table holds. write sends each chosen entry through put, then writes the bitstream
 * itself. It stops at the first failure and leaves the files already written in place. The bin
 * lists are read from the same table, so they follow its entries.
 */
#include "ServiceStick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace sim {

namespace {
struct StickFile {
    const char *path;
    // Written as a C string, so the content ends at its first zero byte.
    const char *content;
    bool executable;
};

const StickFile kBin[] = {
    {"bin/.profile", "# left on the stick\n", false},
    {"bin/QtFrontEnd", "#!/bin/sh\necho new front end\n", true},
    {"bin/README", "new programs\n", false},
    {"bin/tools/probecal", "#!/bin/sh\necho calibrate\n", true},
    {"bin/tools/probecal.cfg", "gain=3\n", false},
};
const StickFile kLua[] = {
    {"lua/main.lua", "print('main')\n", false},
    {"lua/tests/probe.lua", "return 'PASS'\n", false},
};

bool put(const QString &folder, const StickFile &file)
{
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(file.path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.content) < 0)
        return false;
    // Closing flushes the content before the permissions change.
    out.close();
    // This is mode 0644, and 0755 once the execute bits are added.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (file.executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    return out.setPermissions(permissions);
}
} // namespace

bool ServiceStick::write(const QString &root, const QString &mountFolder, bool bin, bool lua, const QByteArray &bitstream)
{
    // Joined without a separator, so mountFolder must begin with a slash.
    const QString folder = root + mountFolder;
    if (bin)
        for (const StickFile &file : kBin)
            if (!put(folder, file))
                return false;
    if (lua)
        for (const StickFile &file : kLua)
            if (!put(folder, file))
                return false;
    if (!bitstream.isEmpty()) {
        // No folder is made here: without bin or lua files, the mount folder must already exist or
        // the open fails.
        QFile out(folder + QStringLiteral("/fpga.bit"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bitstream) != bitstream.size())
            return false;
    }
    return true;
}

QStringList ServiceStick::binFiles()
{
    QStringList files;
    // Dropping four characters removes "bin/": "bin/tools/probecal" becomes "tools/probecal".
    for (const StickFile &file : kBin)
        files << QString::fromLatin1(file.path).mid(4);
    files.sort();
    return files;
}

QStringList ServiceStick::executableBinFiles()
{
    QStringList files;
    for (const StickFile &file : kBin)
        if (file.executable)
            files << QString::fromLatin1(file.path).mid(4);
    return files;
}

QString ServiceStick::hiddenBinFile()
{
    // Fixed text, which must be kept in step with the ".profile" entry of kBin.
    return QStringLiteral(".profile");
}

} // namespace sim
