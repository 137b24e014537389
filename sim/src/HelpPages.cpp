/*
 * Copies the compiled-in HTML pages into the help folder under a given root, stopping at the first
 * failure and leaving the pages already written.
 */
#include "HelpPages.h"

#include <QDir>
#include <QFile>

namespace sim {

const char *const HelpPages::kFolder = "/usr/local/veltrin/help/";

namespace {
const char *const kResources = ":/help/";
} // namespace

QStringList HelpPages::files()
{
    return QDir(QLatin1String(kResources)).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

bool HelpPages::install(const QString &root)
{
    const QString folder = root + QLatin1String(kFolder);
    if (!QDir().mkpath(folder))
        return false;
    const QStringList pages = files();
    for (const QString &page : pages) {
        QFile source(QLatin1String(kResources) + page);
        QFile target(folder + page);
        // The source is opened first, so an unreadable resource does not truncate an installed
        // page.
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray content = source.readAll();
        if (target.write(content) != content.size())
            return false;
    }
    // Having no pages compiled in counts as failure.
    return !pages.isEmpty();
}

} // namespace sim
