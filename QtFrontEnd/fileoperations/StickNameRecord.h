#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The names record a run leaves on a stick (and a backup in its folder):
// every name below its folder that a run of the unit made, folders and
// files, each with the name of the unit's entry it stands for ("Rex_" for
// the patient "Rex.", "REX~2" for "REX", "Bella" for "Bella"). It is what
// lets a later run find its own entries again and never take another
// entry's, nor a PC's:
// - where the record is whole and speaks for the unit (below), a name it
//   lists is the entry the line says, and a name it does not list is
//   nobody's that the unit knows (a PC's, a name the unit renamed on the
//   stick, or one that a run could not tell whose it was): no run ever
//   writes into it or over it;
// - where it is not whole (none there, cut short, emptied, re-saved by a PC
//   editor, changed by hand, or written in an earlier form), or speaks for
//   another unit or none, nothing of the stick below its top folders can be
//   told to be an entry's of the unit: the run gives each of its entries a
//   new name, and the record it writes lists only what it knows. A name in
//   doubt thus stays in doubt in every later run.
// Names are compared as the stick compares them (StickNames::same): a PC
// that changes only the case of a name leaves it the same entry.
//
// A stick goes from unit to unit, and two units hold patients, sessions
// and files of the same names: the record names the unit whose entries its
// names stand for (its serial number), and speaks for that unit alone
// (speaksFor()). For any other unit it is as a record that is not whole:
// none of its names is that unit's, and the record that unit's run leaves
// lists only that unit's names. A record of the earlier form, which names
// no unit, cannot say whose its names are, and neither can a record of a
// unit that did not know its own serial number: such a record speaks for
// no unit.
//
// A plain text file for people too: a header of "#" lines, a line
// "# unit: " and the serial number ("# unit:" alone for a unit that did not
// know its own), then one line a name: its path below the record's folder,
// with "/" after a folder's, and where the unit's name of the entry is
// another, a tab and that name. In a path, name or serial number, "\\" is
// a backslash, "\t" a tab, "\n" and "\r" line breaks; a path that begins
// with "#" (a comment's mark) begins "\#". A last "#" line counts the names
// and sums the unit's line and the names' lines: a record is whole only
// while it matches the lines before it, so a serial number changed by hand
// leaves a record that is not whole.
class StickNameRecord
{
public:
    // Its name in the folder it describes (the stick's own, or a backup's).
    static QString fileName();
    // Longer records are no records of ours: not read. (About 60 bytes a
    // name: a million names.)
    static constexpr qint64 kLargest = 64 << 20;

    struct Line {
        // The path below the record's folder, as the stick spells it.
        QString stickPath;
        // The unit's name of the entry (the last level of its unit path).
        QString unitName;
        bool isFolder = false;
    };

    // A record read from text. Text that is not UTF-8 (a PC editor's
    // UTF-16, say) or holds a line that is none of ours is not whole; its
    // lines are then read all the same, for people and tests, and no run
    // takes them for more than a hint. *readable (when given) tells whether
    // the text was UTF-8 at all.
    static StickNameRecord parse(const QByteArray &text, bool *readable = nullptr);
    // The whole file, header and last line included: each folder's line
    // followed by the lines below it, the lines of a folder in the order of
    // their names.
    QByteArray text() const;
    // Whether the record read was whole (see above); a record made here is.
    bool isWhole() const { return m_whole; }

    // The serial number of the unit whose entries the names stand for:
    // empty for a unit that did not know its own, none for a record of the
    // earlier form (no unit's line). A record made here names none until
    // setUnit().
    const std::optional<QString> &unit() const { return m_unit; }
    void setUnit(const QString &serial) { m_unit = serial.trimmed(); }
    // Whether the record says which entries of the unit of that serial
    // number its names are: whole, and naming that very unit. Never for an
    // empty serial number (a unit that does not know its own cannot tell
    // its record from another's), nor for a record that names no unit.
    bool speaksFor(const QString &serial) const;

    // The line of the entry at stickPath, compared as the stick compares
    // names; null when there is none.
    const Line *line(const QString &stickPath) const;
    // The lines of the entries directly in the folder stickFolder ("" for
    // the record's own folder).
    QList<const Line *> linesIn(const QString &stickFolder) const;
    // The unit path stickPath stands for, each level through its line;
    // empty where a level has none.
    QString unitPathOf(const QString &stickPath) const;
    // Every path listed, in the order of the file.
    QStringList stickPaths() const;
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // The entry at stickPath stands for the unit's entry unitName from now
    // on (a line of another spelling of the same name gives way).
    void set(const QString &stickPath, const QString &unitName, bool isFolder);
    // Takes the line of stickPath away, with every line below it.
    void remove(const QString &stickPath);

    // The same lines, spelled alike (whole or not, of whichever unit).
    bool operator==(const StickNameRecord &other) const;

private:
    static QString parentKey(const QString &key);

    // By the key of the stick path (StickNames::key).
    QHash<QString, Line> m_lines;
    // The keys of the lines directly in each folder, by the folder's key.
    QHash<QString, QSet<QString>> m_children;
    bool m_whole = true;
    std::optional<QString> m_unit;
};
