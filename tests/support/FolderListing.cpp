#include "FolderListing.h"

#include <QDirIterator>

QStringList entriesBelow(const QString &folder, QDir::Filters filters)
{
    QStringList entries;
    QDirIterator it(folder, filters | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}
