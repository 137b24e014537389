#include "StickPlan.h"

#include "StickNames.h"

namespace {
// Enough spellings for any folder a unit writes; a name that needs more is
// refused rather than searched for without end.
constexpr int kMostSpellings = 1000;

// A file's extension, which a number never changes: a DICOM file on the
// stick is not the copy of its image, nor the other way round.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? StickNames::key(name.mid(dot)) : QString();
}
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

StickPlan::StickPlan(Listing listing, Lookup lookup, StickNameRecord record)
    : m_listing(std::move(listing)), m_lookup(std::move(lookup)), m_record(std::move(record))
{
    for (const QString &stickPath : m_record.stickPaths())
        m_claims.insert(StickNames::key(stickPath), m_record.unitPathOf(stickPath));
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

void StickPlan::reserve(const QString &folder, const QString &name)
{
    folderAt(folder).takenBy.insert(StickNames::key(name), QString());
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
        // A folder this run makes holds nothing of earlier runs.
        const bool made = m_new.contains(folderPath);
        if (m_listing && !made) {
            for (const QString &entry : m_listing(folderPath))
                folder.existing.insert(StickNames::key(entry), entry);
        }
    }
    return folder;
}

QString StickPlan::heldFor(
    const QString &folderPath, Folder &folder, const Level &level, const QString &plain, bool isFolder)
{
    // An entry of the folder under exactly that spelling, not yet given to
    // another entry of this run.
    const auto listed = [&folder](const QString &name) {
        const QString key = StickNames::key(name);
        const auto existing = folder.existing.constFind(key);
        return existing != folder.existing.cend() && existing.value() == name && !folder.takenBy.contains(key);
    };
    for (const QString &stickPath : m_record.stickPathsOf(level.unitPath)) {
        const QString name = lastPart(stickPath);
        // Only a name the rule gives this entry: a line no run of ours
        // could have written (crafted, or a PC's edit) points at another
        // entry's name.
        if (parentOf(stickPath) == folderPath && StickNames::isSpellingOf(name, plain, isFolder)
            && extensionOf(name) == extensionOf(plain) && listed(name))
            return name;
    }
    // A name the record gives no other entry is the unit's own name for its
    // entry, where the record is whole or no other entry of the unit could
    // have that name.
    const QString own = lastPart(level.unitPath);
    if (plain != own || !listed(own))
        return QString();
    for (const QString &claim : m_claims.values(StickNames::key(joined(folderPath, own)))) {
        if (claim != level.unitPath)
            return QString();
    }
    if (!m_record.isWhole() && hasRival(level, own, isFolder))
        return QString();
    return own;
}

bool StickPlan::hasRival(const Level &level, const QString &name, bool isFolder)
{
    if (!m_unitListing)
        return false;
    const QString unitFolder = parentOf(level.unitPath);
    auto folder = m_unitFolders.find(unitFolder);
    if (folder == m_unitFolders.end()) {
        UnitFolder listed;
        listed.entries = m_unitListing(unitFolder);
        for (const UnitEntry &entry : std::as_const(listed.entries))
            listed.byKey.insert(StickNames::key(StickNames::stickName(entry.wanted)), entry.name);
        folder = m_unitFolders.insert(unitFolder, listed);
    }
    const QString own = lastPart(level.unitPath);
    for (const QString &other : folder->byKey.values(StickNames::key(name))) {
        if (other != own)
            return true;
    }
    // A numbered name ("Rex_~2") is another's where another entry's name
    // numbered so would be it.
    if (!name.contains(QLatin1Char('~')))
        return false;
    for (const UnitEntry &entry : std::as_const(folder->entries)) {
        if (entry.name != own && StickNames::isSpellingOf(name, StickNames::stickName(entry.wanted), isFolder))
            return true;
    }
    return false;
}

QString StickPlan::name(const QString &folderPath, const Level &level, bool isFolder)
{
    Folder &folder = folderAt(folderPath);
    // A folder and a file of one name are two identities.
    const QString identity = (isFolder ? QStringLiteral("d:") : QStringLiteral("f:")) + level.identity;
    if (const auto given = folder.given.constFind(identity); given != folder.given.cend())
        return given.value();
    const QString plain = StickNames::stickName(level.name);
    if (!m_contended && hasRival(level, plain, isFolder))
        m_contended = true;
    const auto take = [&](const QString &name, bool isNewName) {
        folder.takenBy.insert(StickNames::key(name), identity);
        folder.given.insert(identity, name);
        const QString path = joined(folderPath, name);
        m_placed.insert(path, level.unitPath);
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
            || (m_lookup && !folderIsNew && m_lookup(folderPath, candidate)))
            continue;
        return take(candidate, true);
    }
    return QString();
}

StickNameRecord StickPlan::record(const std::function<bool(const QString &stickPath)> &made) const
{
    StickNameRecord record = m_record;
    // Lines of names the stick no longer holds go: such a name is free for
    // whichever entry comes next.
    QHash<QString, QStringList> unvisited;
    for (const QString &stickPath : m_record.stickPaths()) {
        if (m_placed.contains(stickPath))
            continue;
        const QString folderPath = parentOf(stickPath);
        const QString name = lastPart(stickPath);
        bool held = false;
        if (const auto folder = m_folders.constFind(folderPath); folder != m_folders.cend()) {
            held = folder->existing.value(StickNames::key(name)) == name;
        } else if (m_listing) {
            auto listing = unvisited.find(folderPath);
            if (listing == unvisited.end())
                listing = unvisited.insert(folderPath, m_listing(folderPath));
            held = listing->contains(name);
        }
        if (!held)
            record.remove(stickPath);
    }
    for (auto placed = m_placed.cbegin(); placed != m_placed.cend(); ++placed) {
        // Only a name that is not the unit's own name for the entry needs a
        // line: inside a renamed folder, a file's own name does not. A new
        // name the run did not make is no name of the stick.
        if (lastPart(placed.key()) == lastPart(placed.value())
            || (made && m_new.contains(placed.key()) && !made(placed.key())))
            record.remove(placed.key());
        else
            record.set(placed.key(), placed.value());
    }
    return record;
}

bool StickPlan::recordChanges(bool present) const
{
    const StickNameRecord after = record();
    return (present ? !(after == m_record) : !after.isEmpty()) || (m_contended && !m_record.isWhole());
}
