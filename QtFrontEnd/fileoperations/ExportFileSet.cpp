/*
 * Selects files for export by the ending of their names, never by their content. One extension
 * list decides throughout: the upload check relies on the collection, which puts each file it
 * finds to the suffix test.
 */
#include "ExportFileSet.h"

#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
// The export dialog's name: these lines were always logged under it.
const char *const LogName = "FileExportManager";
} // namespace

ExportFileSet::ExportFileSet()
    : m_extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".bmp"), QStringLiteral(".avi"),
        QStringLiteral(".mp4")}
{
}

void ExportFileSet::setSupportedFileExtensions(QStringList const &extensions)
{
    m_extensions.clear();
    for (QString extension : extensions) {
        extension = extension.toLower();
        // The dot keeps the suffix test to real extensions: "JPG" becomes ".jpg", which "scan.jpg"
        // ends with and "scanjpg" does not.
        if (!extension.startsWith(QLatin1Char('.')))
            extension.prepend(QLatin1Char('.'));
        m_extensions << extension;
    }
}

bool ExportFileSet::isSupportedFile(QString const &path) const
{
    // The list is held in lower case, so folding the path alone makes "A.JPG" match ".jpg".
    const QString lower = path.toLower();
    for (const QString &extension : m_extensions) {
        if (lower.endsWith(extension))
            return true;
    }
    CPF_LOG(WARN, LogName) << path << " not supported by " << m_extensions.join(QLatin1Char('|'));
    return false;
}

QStringList ExportFileSet::collectSupportedFiles(QString const &path) const
{
    QStringList files;
    const QFileInfo info(DeviceRoot::path(path));
    if (info.isFile()) {
        const QString file = QDir::cleanPath(DeviceRoot::devicePath(info.absoluteFilePath()));
        if (isSupportedFile(file))
            files << file;
    } else if (info.isDir()) {
        // Without QDir::Hidden and FollowSymlinks, hidden files are passed over and linked folders
        // not entered; the order found is unsorted.
        QDirIterator it(info.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = QDir::cleanPath(DeviceRoot::devicePath(it.next()));
            if (isSupportedFile(file))
                files << file;
        }
    }
    // A path that is neither file nor folder gives an empty list.
    return files;
}

bool ExportFileSet::prepareUploadTargets(QString const &path, QStringList *targets) const
{
    targets->clear();
    if (path.trimmed().isEmpty() || !QFileInfo::exists(DeviceRoot::path(path)))
        return false;
    *targets = collectSupportedFiles(path);
    return !targets->isEmpty();
}
