#include "DicomModuleLoader.h"

#include "CpfLog.h"
#include "DicomModule.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace {
const char *const LogName = "DicomModule";

QAtomicPointer<VeltrinDicom::Module> s_module;
QMutex s_loading;
} // namespace

QString DicomModuleLoader::folder()
{
    const QString chosen = qEnvironmentVariable("VELTRIN_MODULE_DIR");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() : chosen;
}

VeltrinDicom::Module *DicomModuleLoader::module(QString *error)
{
    if (VeltrinDicom::Module *loaded = s_module.loadAcquire())
        return loaded;
    QMutexLocker locker(&s_loading);
    if (VeltrinDicom::Module *loaded = s_module.loadAcquire())
        return loaded;

    const QString path = QDir(folder()).filePath(QStringLiteral(VELTRIN_DICOM_MODULE_FILE));
    // Once in, the module stays (a QLibrary leaves its library loaded):
    // DCMTK keeps state of its own (codec registry, loggers) for as long as
    // the process runs. A refused one goes again.
    QLibrary library(path);
    QString failure;
    VeltrinDicom::Module *module = nullptr;
    // Checked first: for a missing file QLibrary names the last of the
    // variants it tried, not this path.
    if (!QFileInfo::exists(path)) {
        failure = QStringLiteral("The DICOM module could not be loaded: %1 is missing.").arg(path);
    } else if (!library.load()) {
        failure = QStringLiteral("The DICOM module could not be loaded: %1").arg(library.errorString());
    } else if (const auto entry = reinterpret_cast<VeltrinDicomEntry>(library.resolve(VeltrinDicomEntryName)); !entry) {
        failure = QStringLiteral("The DICOM module %1 has no entry point: %2").arg(path, library.errorString());
    } else if (module = entry(VeltrinDicom::InterfaceVersion); !module) {
        failure = QStringLiteral("The DICOM module %1 is of another version than this program.").arg(path);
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
