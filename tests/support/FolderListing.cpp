/*
 * Turns a folder tree into a sorted list of strings, so that two states of it can be compared as
 * plain lists.
 */
#include "FolderListing.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QStringList entriesBelow(const QString &folder, QDir::Filters filters)
{
    QStringList entries;
    QDirIterator it(folder, filters | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QStringList folderSnapshot(const QString &folder)
{
    // A folder "a" with a file "b" holding "hi" gives "a/" and "a/b=hi".
    QStringList entries;
    for (const QString &entry : entriesBelow(folder, QDir::AllEntries | QDir::Hidden | QDir::System)) {
        const QFileInfo info(folder + QLatin1Char('/') + entry);
        // Links are tested first, because isDir() follows them and would report a link to a folder
        // as a folder.
        if (info.isSymLink()) {
            entries << entry + QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            entries << entry + QLatin1Char('/');
        } else {
            QFile file(info.filePath());
            entries << entry + QLatin1Char('=')
                    + QString::fromLatin1(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
    }
    return entries;
}
