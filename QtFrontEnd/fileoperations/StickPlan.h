#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The names the files of one run take on a FAT stick, all chosen before the
// run writes anything. Each folder and file name goes through the one rule
// (StickNames::stickName). Names that would meet on FAT, which compares them
// without regard to case, are told apart with a number ("REX~2"): two of the
// run's own (two patients "Rex" and "REX", "Rex." beside "Rex_", an image
// and a clip that both become "X.dcm"), and one of the run's and an entry the
// stick holds under another spelling (an earlier run's "Rex" for this run's
// "REX"), the first one met keeping the plain name. An entry the stick holds
// under exactly the planned name is taken to be the same one: an export over
// earlier files replaces a file and shares a folder, as it always did.
class StickPlan
{
public:
    // One level of a path: what tells it apart on the unit (a folder's own
    // name, a file's whole path) and the name it wants on the stick before
    // the rule.
    struct Level {
        QString identity;
        QString name;
    };
    // The names a folder of the stick (a path relative to the stick, "" for
    // the stick's own folder) holds now; nothing for a folder not there.
    using Listing = std::function<QStringList(const QString &folder)>;

    // Without a listing the stick is taken to hold nothing where the run
    // writes (a backup's fresh staging folder).
    explicit StickPlan(Listing listing = Listing());

    // The path relative to the stick that the file takes below the folders;
    // empty when no name could be found for a level (a thousand spellings
    // taken).
    QString place(const QList<Level> &folders, const Level &file);

    // A path relative to the unit's folder as levels: each folder by its
    // name, the file by the whole path.
    static QList<Level> foldersOf(const QString &relativePath);

private:
    struct Folder {
        bool listed = false;
        // What the stick held when first looked at, by key.
        QHash<QString, QString> existing;
        // The names given in this run: identity to name, and the keys taken.
        QHash<QString, QString> given;
        QHash<QString, QString> takenBy;
    };
    QString name(const QString &folderPath, const Level &level, bool isFolder);

    Listing m_listing;
    QHash<QString, Folder> m_folders;
};
