#include "StickPlan.h"

#include "StickNames.h"

namespace {
// Enough spellings for any folder a unit writes; a name that needs more is
// refused rather than searched for without end.
constexpr int kMostSpellings = 1000;
} // namespace

StickPlan::StickPlan(Listing listing) : m_listing(std::move(listing))
{
}

QList<StickPlan::Level> StickPlan::foldersOf(const QString &relativePath)
{
    QList<Level> levels;
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        levels.append({parts.at(i), parts.at(i)});
    return levels;
}

QString StickPlan::place(const QList<Level> &folders, const Level &file)
{
    QString path;
    for (const Level &folder : folders) {
        const QString given = name(path, folder, true);
        if (given.isEmpty())
            return QString();
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + given;
    }
    const QString given = name(path, file, false);
    return given.isEmpty() ? QString() : (path.isEmpty() ? QString() : path + QLatin1Char('/')) + given;
}

QString StickPlan::name(const QString &folderPath, const Level &level, bool isFolder)
{
    Folder &folder = m_folders[folderPath];
    if (!folder.listed) {
        folder.listed = true;
        if (m_listing) {
            for (const QString &entry : m_listing(folderPath))
                folder.existing.insert(StickNames::key(entry), entry);
        }
    }
    // A folder and a file of one name are two identities.
    const QString identity = (isFolder ? QStringLiteral("d:") : QStringLiteral("f:")) + level.identity;
    if (const auto given = folder.given.constFind(identity); given != folder.given.cend())
        return given.value();
    const QString plain = StickNames::stickName(level.name);
    for (int n = 1; n <= kMostSpellings; ++n) {
        const QString candidate = n == 1 ? plain : StickNames::numbered(plain, n, isFolder);
        const QString key = StickNames::key(candidate);
        if (folder.takenBy.contains(key))
            continue;
        // Another spelling on the stick is another entry's; the same
        // spelling is this one's from an earlier run.
        if (const auto existing = folder.existing.constFind(key);
            existing != folder.existing.cend() && existing.value() != candidate)
            continue;
        folder.takenBy.insert(key, identity);
        folder.given.insert(identity, candidate);
        return candidate;
    }
    return QString();
}
