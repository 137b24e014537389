#pragma once

#include "StickNameRecord.h"

#include <QStringList>

// A names record of lines as the export tests spell them: the stick path
// ("/" after a folder's), and where the unit's name of the entry differs, a
// tab and that name. Of no unit until the caller gives it one.
inline StickNameRecord recordOfLines(const QStringList &lines)
{
    StickNameRecord record;
    for (const QString &line : lines) {
        const QString path = line.section(QLatin1Char('\t'), 0, 0);
        const bool isFolder = path.endsWith(QLatin1Char('/'));
        const QString stickPath = isFolder ? path.chopped(1) : path;
        record.set(stickPath,
            line.contains(QLatin1Char('\t')) ? line.section(QLatin1Char('\t'), 1)
                                             : stickPath.section(QLatin1Char('/'), -1),
            isFolder);
    }
    return record;
}
