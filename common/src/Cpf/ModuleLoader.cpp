#include "ModuleLoader.h"

#include "CpfLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutexLocker>

QString ModuleLoader::folder()
{
    const QString chosen = qEnvironmentVariable("VELTRIN_MODULE_DIR");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() : chosen;
}

void *ModuleLoader::module(QString *error)
{
    if (void *loaded = m_module.loadAcquire())
        return loaded;
    QMutexLocker locker(&m_loading);
    if (void *loaded = m_module.loadAcquire())
        return loaded;

    const QString path = QDir(folder()).filePath(QString::fromUtf8(m_fileName));
    const QString kind = QString::fromUtf8(m_kind);
    // Once in, a module stays (a QLibrary leaves its library loaded): the
    // interface it hands out lives in it, and the outside library behind it
    // may keep state of its own (codec registries, loggers) for as long as
    // the process runs. A refused one goes again.
    QLibrary library(path);
    QString failure;
    void *module = nullptr;
    // Checked first: for a missing file QLibrary names the last of the
    // variants it tried, not this path.
    if (!QFileInfo::exists(path)) {
        failure = QStringLiteral("The %1 module could not be loaded: %2 is missing.").arg(kind, path);
    } else if (!library.load()) {
        failure = QStringLiteral("The %1 module could not be loaded: %2").arg(kind, library.errorString());
    } else if (const QFunctionPointer entry = library.resolve(m_entryName); !entry) {
        failure = QStringLiteral("The %1 module %2 has no entry point: %3").arg(kind, path, library.errorString());
    } else if (module = m_open(entry); !module) {
        failure = QStringLiteral("The %1 module %2 is of another version than this program.").arg(kind, path);
    }
    if (!module) {
        if (library.isLoaded())
            library.unload();
        CPF_LOG(ERROR, m_logName) << failure;
        if (error)
            *error = failure;
        return nullptr;
    }
    CPF_LOG(INFO, m_logName) << "Loaded " << path;
    m_module.storeRelease(module);
    return module;
}
