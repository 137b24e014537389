#pragma once

#include "StickNameRecord.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The names the files of one run take on a FAT stick, all chosen before the
// run writes anything; every writer of a stick that names entries after the
// unit's takes them from here. Each folder and file name goes through the
// one rule (StickNames::stickName). A name is never shared by two entries
// of the unit, within a run or across runs:
// - an entry the stick already holds for this very entry of the unit is
//   taken again (an export over earlier files replaces its own copies and
//   shares its own folders): the one the names record (StickNameRecord)
//   says stands for it, or, where the record says nothing of a name, the
//   entry under exactly the unit's own name;
// - any other name is a new one, and a name is new only where nothing of
//   the stick answers to it: not a name it lists, whatever its case (FAT
//   compares names without regard to case), nor one its own lookup finds
//   although no listing shows it (the short "8.3" alias of another entry,
//   "REX~2" for "Re x"), nor one of the run's own. Such names are told apart
//   with a number ("REX~2", "X~2.dcm"), the first one met keeping the plain
//   name.
// Which entry a name stands for thus depends on the stick alone (its
// entries and its record), never on what else the unit holds.
class StickPlan
{
public:
    // One level of a path.
    struct Level {
        // What tells it apart within the run: a folder's own name, a file's
        // whole path.
        QString identity;
        // The name it wants on the stick before the rule.
        QString name;
        // Its path on the unit relative to the folder the run copies from
        // ("Patients/Rex."): what the names record says a name stands for.
        QString unitPath;
    };
    // The names a folder of the stick (a path relative to the stick, "" for
    // the stick's own folder) holds now; nothing for a folder not there.
    using Listing = std::function<QStringList(const QString &folder)>;
    // Whether the stick's own lookup finds name in folder: listed or not
    // (an alias), whatever it is.
    using Lookup = std::function<bool(const QString &folder, const QString &name)>;

    // Without a listing the stick is taken to hold nothing where the run
    // writes (a backup's fresh staging folder, a tree copy's).
    explicit StickPlan(Listing listing = Listing(), Lookup lookup = Lookup(), StickNameRecord record = {});

    // A name of folder that the run writes for itself (the names record) and
    // no entry of the unit takes.
    void reserve(const QString &folder, const QString &name);

    // The path relative to the stick that the file takes below the folders;
    // empty when no name could be found for a level (a thousand spellings
    // taken).
    QString place(const QList<Level> &folders, const Level &file);
    // The name level takes in folder, a path of the stick that place() or
    // this call gave ("" for the stick's own folder); empty when none could
    // be found.
    QString placeIn(const QString &folder, const Level &level, bool isFolder) { return name(folder, level, isFolder); }

    // Whether a path place() gave (or one of its folders) is a new entry of
    // the stick: it must be made, never found there, and replaces nothing.
    bool isNew(const QString &stickPath) const { return m_new.contains(stickPath); }

    // The names record of the stick after the run: the one read, with the
    // names this run placed (a name that is the unit's own leaves it), and
    // without the names the stick no longer holds.
    StickNameRecord record() const;

    // A path relative to the unit's folder as levels: each folder by its
    // name and its path.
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
    Folder &folderAt(const QString &folderPath);
    QString name(const QString &folderPath, const Level &level, bool isFolder);
    // The entry of the folder that the stick holds for level: its name, or
    // empty.
    QString heldFor(const QString &folderPath, Folder &folder, const Level &level, const QString &plain) const;

    Listing m_listing;
    Lookup m_lookup;
    StickNameRecord m_record;
    // Every path placed, to the unit path it stands for.
    QHash<QString, QString> m_placed;
    QSet<QString> m_new;
    QHash<QString, Folder> m_folders;
};
