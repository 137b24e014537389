#include "StickPlan.h"

#include "StickNames.h"

namespace {
// Enough spellings for any folder a unit writes; a name that needs more is
// refused rather than searched for without end.
constexpr int kMostSpellings = 1000;
} // namespace

QString StickPlan::joined(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QString StickPlan::lastPart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString StickPlan::parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

StickPlan::StickPlan(Listing listing, Lookup lookup, StickNameRecord record, const QString &unit)
    : m_listing(std::move(listing)),
      m_lookup(std::move(lookup)),
      m_record(std::move(record)),
      m_unit(unit),
      m_trusted(m_record.speaksFor(unit))
{
}

QList<StickPlan::Level> StickPlan::foldersOf(const QString &relativePath)
{
    QList<Level> levels;
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path = joined(path, parts.at(i));
        levels.append({parts.at(i), parts.at(i), path});
    }
    return levels;
}

QString StickPlan::productFolder(const QString &name)
{
    for (const QString &folder : {QStringLiteral("Patients"), QStringLiteral("Unassigned")}) {
        if (StickNames::same(name, folder))
            return folder;
    }
    return QString();
}

QString StickPlan::place(const QList<Level> &folders, const Level &file)
{
    QString path;
    for (const Level &folder : folders) {
        const QString given = name(path, folder, true);
        if (given.isEmpty())
            return QString();
        path = joined(path, given);
    }
    const QString given = name(path, file, false);
    return given.isEmpty() ? QString() : joined(path, given);
}

StickPlan::Folder &StickPlan::folderAt(const QString &folderPath)
{
    Folder &folder = m_folders[folderPath];
    if (!folder.listed) {
        folder.listed = true;
        // A folder this run makes holds nothing of earlier runs, whatever
        // an old line says of a name it had.
        folder.read = m_listing && !m_new.contains(folderPath);
        if (folder.read) {
            for (const Entry &entry : m_listing(folderPath))
                folder.existing.insert(StickNames::key(entry.name), entry);
            if (m_trusted) {
                for (const StickNameRecord::Line *line : m_record.linesIn(folderPath))
                    folder.lines.insert(line->unitName, line);
            }
        }
    }
    return folder;
}

QString StickPlan::heldFor(
    const QString &folderPath, Folder &folder, const Level &level, const QString &plain, bool isFolder)
{
    // An entry of nobody known is never one of the stick's.
    if (level.unitPath.isEmpty())
        return QString();
    // The entry of the folder that answers to name, as the stick spells it,
    // where it is of the kind wanted and no other entry of this run has it.
    const auto present = [&](const QString &name) {
        const QString key = StickNames::key(name);
        const auto existing = folder.existing.constFind(key);
        if (existing == folder.existing.cend() || existing->isFolder != isFolder || folder.takenBy.contains(key)
            || (m_reserved && m_reserved(folderPath, existing->name)))
            return QString();
        return existing->name;
    };
    // The product's own top folder, by the unit's own name of it.
    if (isFolder && folderPath.isEmpty() && !level.unitPath.isEmpty()
        && productFolder(level.unitPath) == level.unitPath) {
        if (const QString own = present(plain); !own.isEmpty())
            return own;
    }
    for (auto line = folder.lines.constFind(lastPart(level.unitPath));
         line != folder.lines.cend() && line.key() == lastPart(level.unitPath); ++line) {
        const QString name = lastPart(line.value()->stickPath);
        // Only a name the rule gives this entry: a line no run of ours
        // could have written (crafted, or a PC's edit) points at another
        // entry's name.
        if (line.value()->isFolder != isFolder || !StickNames::isSpellingOf(name, plain, isFolder))
            continue;
        if (const QString held = present(name); !held.isEmpty())
            return held;
    }
    return QString();
}

QString StickPlan::name(const QString &folderPath, const Level &level, bool isFolder)
{
    Folder &folder = folderAt(folderPath);
    // A folder and a file of one name are two identities.
    const QString identity = (isFolder ? QStringLiteral("d:") : QStringLiteral("f:")) + level.identity;
    if (const auto given = folder.given.constFind(identity); given != folder.given.cend())
        return given.value();
    const QString plain = StickNames::stickName(level.name);
    const auto take = [&](const QString &name, bool isNewName) {
        folder.takenBy.insert(StickNames::key(name), identity);
        folder.given.insert(identity, name);
        const QString path = joined(folderPath, name);
        m_placed.insert(path, {level.unitPath, isFolder, isNewName});
        if (isNewName)
            m_new.insert(path);
        return name;
    };
    if (const QString held = heldFor(folderPath, folder, level, plain, isFolder); !held.isEmpty())
        return take(held, false);
    const bool folderIsNew = m_new.contains(folderPath);
    for (int n = 1; n <= kMostSpellings; ++n) {
        const QString candidate = n == 1 ? plain : StickNames::numbered(plain, n, isFolder);
        const QString key = StickNames::key(candidate);
        // Every entry the stick answers to under this name is another's.
        if (folder.takenBy.contains(key) || folder.existing.contains(key)
            || (m_reserved && m_reserved(folderPath, candidate))
            || (m_lookup && !folderIsNew && m_lookup(folderPath, candidate)))
            continue;
        return take(candidate, true);
    }
    return QString();
}

StickNameRecord StickPlan::record(const std::function<bool(const QString &stickPath)> &made) const
{
    // A record that is not whole, or not this unit's, says nothing a run
    // may rely on: what the run knows is all the new one lists, and every
    // other name of the stick is nobody's from now on (another unit's
    // lines among them: the record names one unit, and this run's is it).
    StickNameRecord record = m_trusted ? m_record : StickNameRecord();
    record.setUnit(m_unit);
    for (auto folder = m_folders.cbegin(); folder != m_folders.cend(); ++folder) {
        if (!folder->read)
            continue;
        QStringList gone;
        for (const StickNameRecord::Line *line : record.linesIn(folder.key())) {
            const auto existing = folder->existing.constFind(StickNames::key(lastPart(line->stickPath)));
            if (existing == folder->existing.cend() || existing->isFolder != line->isFolder)
                gone << line->stickPath;
        }
        for (const QString &path : std::as_const(gone))
            record.remove(path);
    }
    for (auto placed = m_placed.cbegin(); placed != m_placed.cend(); ++placed) {
        if (placed->unitPath.isEmpty() || (placed->isNew && made && !made(placed.key())))
            continue;
        record.set(placed.key(), lastPart(placed->unitPath), placed->isFolder);
    }
    return record;
}
