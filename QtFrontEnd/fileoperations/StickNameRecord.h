#pragma once

#include <QByteArray>
#include <QMap>
#include <QMultiHash>
#include <QString>
#include <QStringList>

// The names record a run leaves on a stick (and in a backup): for each name
// below its folder that is not the unit's own name for that entry (one FAT
// cannot hold, "Rex." written "Rex_", or one told apart with a number,
// "REX~2"), the unit's path it stands for. It is what lets a later run find
// its own entry again, and never take another entry's for its own: an
// earlier run's "Rex_" stands for the patient "Rex.", so a patient "Rex_"
// gets a name of its own ("Rex_~2") rather than sharing that folder. A name
// a whole record does not list stands for the unit's entry of exactly that
// name; where the record is not whole, a name another entry of the unit
// could have stands for nobody known. A line is taken only where its name
// is one the naming rule gives its unit path (StickPlan).
//
// A plain text file for people too: a header of "#" lines, then one line a
// name, the path on the stick and the unit's path separated by a tab, both
// relative to the folder the record lies in, then a last "#" line that
// counts the lines and sums them. In a path, "\\" is a backslash, "\t" a
// tab, "\n" and "\r" line breaks. A record is whole when that last line
// matches the lines before it: one cut short (a stick pulled while a PC
// wrote it), emptied (what a PC's repair leaves of a file whose clusters
// were lost) or changed by hand is not, nor one written before the line
// existed.
class StickNameRecord
{
public:
    // Its name in the folder it describes (the stick's own, or a backup's).
    static QString fileName();
    // Longer records are no records of ours: not read.
    static constexpr qint64 kLargest = 4 << 20;

    // A record read from text; lines that are no record lines are left out.
    // Text that is not UTF-8 (a PC editor's UTF-16, say) is no record of
    // ours: nothing is read, and *readable (when given) is false.
    static StickNameRecord parse(const QByteArray &text, bool *readable = nullptr);
    // The whole file, header and last line included.
    QByteArray text() const;
    // Whether the record read was whole (see above); a record made here is.
    bool isWhole() const { return m_whole; }

    // The unit path stickPath stands for; empty when the record does not
    // list it.
    QString unitPathOf(const QString &stickPath) const;
    // The stick paths recorded for unitPath.
    QStringList stickPathsOf(const QString &unitPath) const;
    QStringList stickPaths() const { return m_unitPaths.keys(); }

    // stickPath stands for unitPath from now on; with unitPath empty, or
    // equal to stickPath, it is the unit's own name and needs no line.
    void set(const QString &stickPath, const QString &unitPath);
    void remove(const QString &stickPath);

    bool isEmpty() const { return m_unitPaths.isEmpty(); }
    // The same lines (whole or not).
    bool operator==(const StickNameRecord &other) const { return m_unitPaths == other.m_unitPaths; }

private:
    // By stick path, sorted: the file lists them so.
    QMap<QString, QString> m_unitPaths;
    QMultiHash<QString, QString> m_stickPaths;
    bool m_whole = true;
};
