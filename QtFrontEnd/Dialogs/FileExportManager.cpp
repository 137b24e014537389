#include "FileExportManager.h"

#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

FileExportManager::FileExportManager(FileExportManager::TransferType const &type)
    : SmartDialog(type == PacsUpload ? QStringLiteral("PACS Connection") : QStringLiteral("USB transfer")),
      m_type(type),
      m_extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".bmp"), QStringLiteral(".avi"),
          QStringLiteral(".mp4")}
{
}

void FileExportManager::setSupportedFileExtensions(QStringList const &extensions)
{
    m_extensions.clear();
    for (QString extension : extensions) {
        extension = extension.toLower();
        if (!extension.startsWith(QLatin1Char('.')))
            extension.prepend(QLatin1Char('.'));
        m_extensions << extension;
    }
}

bool FileExportManager::isSupportedFile(QString const &path)
{
    const QString lower = path.toLower();
    for (const QString &extension : std::as_const(m_extensions)) {
        if (lower.endsWith(extension))
            return true;
    }
    CPF_LOG(WARN, "FileExportManager") << path << " not supported by " << m_extensions.join(QLatin1Char('|'));
    return false;
}

QStringList FileExportManager::collectSupportedFiles(QString const &path)
{
    QStringList files;
    const QFileInfo info(DeviceRoot::path(path));
    if (info.isFile()) {
        const QString file = QDir::cleanPath(DeviceRoot::devicePath(info.absoluteFilePath()));
        if (isSupportedFile(file))
            files << file;
    } else if (info.isDir()) {
        QDirIterator it(info.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = QDir::cleanPath(DeviceRoot::devicePath(it.next()));
            if (isSupportedFile(file))
                files << file;
        }
    }
    return files;
}

bool FileExportManager::prepareUploadTargets(QString const &path, QStringList *targets)
{
    targets->clear();
    if (path.trimmed().isEmpty() || !QFileInfo::exists(DeviceRoot::path(path)))
        return false;
    *targets = collectSupportedFiles(path);
    return !targets->isEmpty();
}
