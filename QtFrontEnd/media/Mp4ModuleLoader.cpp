#include "Mp4ModuleLoader.h"

#include "CpfLog.h"
#include "Mp4Module.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace {
const char *const LogName = "Mp4Module";

QAtomicPointer<VeltrinMp4::Module> s_module;
QMutex s_loading;
} // namespace

QString Mp4ModuleLoader::folder()
{
    const QString chosen = qEnvironmentVariable("VELTRIN_MODULE_DIR");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() : chosen;
}

VeltrinMp4::Module *Mp4ModuleLoader::module(QString *error)
{
    if (VeltrinMp4::Module *loaded = s_module.loadAcquire())
        return loaded;
    QMutexLocker locker(&s_loading);
    if (VeltrinMp4::Module *loaded = s_module.loadAcquire())
        return loaded;

    const QString path = QDir(folder()).filePath(QStringLiteral(VELTRIN_MP4_MODULE_FILE));
    // Once in, the module stays (a QLibrary leaves its library loaded): the
    // interface it hands out lives in it. A refused one goes again.
    QLibrary library(path);
    QString failure;
    VeltrinMp4::Module *module = nullptr;
    // Checked first: for a missing file QLibrary names the last of the
    // variants it tried, not this path.
    if (!QFileInfo::exists(path)) {
        failure = QStringLiteral("The MP4 module could not be loaded: %1 is missing.").arg(path);
    } else if (!library.load()) {
        failure = QStringLiteral("The MP4 module could not be loaded: %1").arg(library.errorString());
    } else if (const auto entry = reinterpret_cast<VeltrinMp4Entry>(library.resolve(VeltrinMp4EntryName)); !entry) {
        failure = QStringLiteral("The MP4 module %1 has no entry point: %2").arg(path, library.errorString());
    } else if (module = entry(VeltrinMp4::InterfaceVersion); !module) {
        failure = QStringLiteral("The MP4 module %1 is of another version than this program.").arg(path);
    }
    if (!module) {
        if (library.isLoaded())
            library.unload();
        CPF_LOG(ERROR, LogName) << failure;
        if (error)
            *error = failure;
        return nullptr;
    }
    CPF_LOG(INFO, LogName) << "Loaded " << path;
    s_module.storeRelease(module);
    return module;
}
