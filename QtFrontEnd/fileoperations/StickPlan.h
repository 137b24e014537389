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
// one rule (StickNames::stickName), and every comparison of names is the
// stick's own (StickNames::same). A name is never shared by two entries of
// the unit, within a run or across runs, and no run ever writes into or
// over an entry that is not the unit's:
// - an entry the stick already holds for this very entry of the unit is
//   taken again (an export over earlier files replaces its own copies and
//   shares its own folders): the one a whole names record (StickNameRecord)
//   lists for it, where it is still there and of its kind, and where its
//   name is one the rule gives the entry (as it is, or numbered: a line no
//   run of ours could have written, a PC's "report.jpg" for the unit's
//   "a.jpg", is none). Without a whole record no entry of the stick is
//   anybody's: a name in doubt is never taken, a duplicate on the stick
//   being the safe side. A record of another unit (or of none) is the
//   same to this unit as one that is not whole
//   (StickNameRecord::speaksFor): two units hold patients, sessions and
//   files of the same names, and neither ever takes the other's;
// - the product's own top folders ("Patients", "Unassigned"), which no
//   other entry of the unit ever has, are entered on the stick whatever the
//   record says (the names in it are chosen as above); any other top folder
//   is one only as above (a PC's "DCIM" is never the unit's "DCIM", unless
//   a whole record says so);
// - no entry of the unit takes a name the unit keeps for its own files
//   (reserve());
// - any other name is a new one, and a name is new only where nothing of
//   the stick answers to it: not a name it lists, nor one its own lookup
//   finds although no listing shows it (the short "8.3" alias of another
//   entry, "REX~2" for "Re x"), nor one of the run's own. Such names are
//   told apart with a number ("REX~2", "X~2.dcm"), the first one met
//   keeping the plain name.
// Which entry a name stands for thus depends on the stick alone (its
// entries and its record), never on what else the unit holds. The record
// the run leaves (record()) lists what the run knows and nothing more.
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
        // Empty for an entry nobody can say whose it is (a file browsed on
        // a stick whose record does not tell): it takes a new name, and the
        // record lists it as nobody's.
        QString unitPath;
    };
    // An entry of a folder of the stick.
    struct Entry {
        QString name;
        bool isFolder = false;
    };
    // The entries a folder of the stick (a path relative to the stick, ""
    // for the stick's own folder) holds now; nothing for a folder not there.
    using Listing = std::function<QList<Entry>(const QString &folder)>;
    // Whether the stick's own lookup finds name in folder: listed or not
    // (an alias), whatever it is.
    using Lookup = std::function<bool(const QString &folder, const QString &name)>;

    // Without a listing the stick is taken to hold nothing where the run
    // writes (a backup's fresh staging folder, a tree copy's). unit: the
    // serial number of the unit whose entries the run places
    // (StickRecords::unitSerial); record is trusted only where it speaks
    // for that unit, and the record the run leaves names it.
    explicit StickPlan(Listing listing = Listing(), Lookup lookup = Lookup(), StickNameRecord record = {},
        const QString &unit = QString());

    // Whether name, in folder (a path relative to the stick as place()
    // gives them), is one the run writes for itself (the names record) or
    // another writer's (the backup's folder: ReservedStickNames).
    using Reserved = std::function<bool(const QString &folder, const QString &name)>;
    // No entry of the unit takes a name reserved answers for, nor is ever
    // found there.
    void reserve(Reserved reserved) { m_reserved = std::move(reserved); }

    // The product's own top folder that name answers to, as the stick
    // compares names ("Patients" for "PATIENTS"); empty for any other name.
    static QString productFolder(const QString &name);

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

    // The names record of the stick after the run, naming the run's unit:
    // the one read where it was whole and this unit's (else nothing of it),
    // less the names gone from the folders the
    // run looked at (with everything below them: such a name is free for
    // whichever entry comes next), with every name the run placed for an
    // entry of the unit. With made given, a new name (isNew) is listed only
    // where made says the run put it on the stick: the record of a run that
    // ended early lists no name it never made, which a PC could take
    // meanwhile.
    StickNameRecord record(const std::function<bool(const QString &stickPath)> &made = {}) const;

    // A path relative to the unit's folder as levels: each folder by its
    // name and its path.
    static QList<Level> foldersOf(const QString &relativePath);
    // The relative paths the plan speaks in ("" for the top folder).
    static QString joined(const QString &folder, const QString &name);
    static QString lastPart(const QString &path);
    static QString parentOf(const QString &path);

private:
    struct Folder {
        bool listed = false;
        // Whether it was read from the stick (not made by the run).
        bool read = false;
        // What the stick held when first looked at, by key.
        QHash<QString, Entry> existing;
        // The whole record's lines of the folder, by the unit's name.
        QMultiHash<QString, const StickNameRecord::Line *> lines;
        // The names given in this run: identity to name, and the keys taken.
        QHash<QString, QString> given;
        QHash<QString, QString> takenBy;
    };
    struct Placed {
        QString unitPath;
        bool isFolder = false;
        bool isNew = false;
    };
    Folder &folderAt(const QString &folderPath);
    QString name(const QString &folderPath, const Level &level, bool isFolder);
    // The entry of the folder that the stick holds for level: its name, or
    // empty.
    QString heldFor(const QString &folderPath, Folder &folder, const Level &level, const QString &plain, bool isFolder);

    Listing m_listing;
    Lookup m_lookup;
    Reserved m_reserved;
    StickNameRecord m_record;
    QString m_unit;
    // Whether the record read says which entries of the unit its names are.
    bool m_trusted = false;
    QHash<QString, Placed> m_placed;
    QSet<QString> m_new;
    QHash<QString, Folder> m_folders;
};
