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
//   entry under exactly the unit's own name, unless a line gives that name
//   to another entry, or another entry of the unit could have that name on
//   the stick too while the record is not whole (the unit holds "Rex." and
//   "Rex_", and nothing says whose "Rex_" is: a record lost, emptied, cut
//   short, changed by hand or unreadable). A name in doubt is never taken:
//   the entry gets a new one, a duplicate on the stick being the safe side.
//   A line of the record is taken only where its name is one the rule gives
//   its unit path (as it is, or numbered): a line no run of ours could have
//   written (a PC's "report.jpg" for the unit's "a.jpg", "Photos" for
//   "Patients") is none;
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
    // An entry of a folder of the unit: its name, and the name it wants on
    // the stick before the rule (as the run writes it: blanks "_", a DICOM
    // file's ".dcm").
    struct UnitEntry {
        QString name;
        QString wanted;
    };
    // The entries of a folder of the unit, by its path relative to the
    // folder the run copies from ("" for that folder itself).
    using UnitListing = std::function<QList<UnitEntry>(const QString &unitFolder)>;

    // Without a listing the stick is taken to hold nothing where the run
    // writes (a backup's fresh staging folder, a tree copy's).
    explicit StickPlan(Listing listing = Listing(), Lookup lookup = Lookup(), StickNameRecord record = {});

    // A name of folder that the run writes for itself (the names record) and
    // no entry of the unit takes.
    void reserve(const QString &folder, const QString &name);
    // What the unit holds beside the entries of the run: without it no name
    // is in doubt (a run onto a folder of its own, which holds nothing of
    // earlier runs).
    void setUnitListing(UnitListing listing) { m_unitListing = std::move(listing); }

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
    // Whether an entry placed had a name that another entry of the unit
    // could have too: a whole record on the stick then tells later runs
    // that a name it does not list is the unit's own (written even without
    // a line).
    bool contended() const { return m_contended; }

    // The names record of the stick after the run: the one read, with the
    // names this run placed (a name that is the unit's own leaves it), and
    // without the names the stick no longer holds. With made given, a new
    // name (isNew) is listed only where made says the run put it on the
    // stick: the record of a run that ended early lists no name it never
    // made, which a PC could take meanwhile.
    StickNameRecord record(const std::function<bool(const QString &stickPath)> &made = {}) const;
    // Whether the stick needs record() written before the run makes its
    // names: its lines change, or an entry took a name that another entry of
    // the unit could have while the record read is not whole (a later run
    // must be able to trust that a name it does not list is the unit's
    // own). present: whether the stick holds a record file now.
    bool recordChanges(bool present) const;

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
    QString heldFor(const QString &folderPath, Folder &folder, const Level &level, const QString &plain, bool isFolder);
    // Whether another entry of the unit than level's could have name on the
    // stick: the same name under the rule, or one of its numbered names.
    bool hasRival(const Level &level, const QString &name, bool isFolder);

    Listing m_listing;
    Lookup m_lookup;
    UnitListing m_unitListing;
    // Per folder of the unit: the names on the stick its entries would get
    // under the rule, by key, with the unit names that want them.
    struct UnitFolder {
        QList<UnitEntry> entries;
        QMultiHash<QString, QString> byKey;
    };
    QHash<QString, UnitFolder> m_unitFolders;
    StickNameRecord m_record;
    // The unit paths the record gives each stick path, by the key of the
    // stick path: FAT holds names of one key as one entry.
    QMultiHash<QString, QString> m_claims;
    bool m_contended = false;
    // Every path placed, to the unit path it stands for.
    QHash<QString, QString> m_placed;
    QSet<QString> m_new;
    QHash<QString, Folder> m_folders;
};
