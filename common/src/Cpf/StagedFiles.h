#pragma once

#include "FileFaults.h"
#include "UniqueFd.h"

#include <QList>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <vector>

// Files and folders written under temporary names beside the names they are
// to take, put in place together once whole. A commit checks that each
// temporary is what was written (its kind, and a file's size), flushes the
// data onto the medium, renames every temporary to its name, and flushes the
// names onto the medium (a whole file system once more where the data went
// that way, as FAT needs; else each renamed file and each folder that got a
// name): a crash, a cut power or a pulled stick at any moment leaves each
// name with its old entry or its new one, whole; a commit that fails before
// its renames leaves every name as it was; and a commit that succeeds has
// every name on the medium.
//
// Everything is done relative to folder descriptors held from the moment an
// entry is added, and no name is ever followed as a link: on a stick, which
// anybody may have filled with links to the unit's own files, a name that is
// a link is only ever removed (never what it points at), and a stick
// re-mounted at the same place is another file system these descriptors do
// not reach.
//
// The one naming rule of temporaries: hidden, beside the final name, ".tmp"
// appended ("scan.jpg" is written as ".scan.jpg.tmp"), so that no browser
// lists a copy a crash left behind and the next run recognises it.
class StagedFiles
{
public:
    enum class Flush {
        // Each temporary file flushed on its own: a few files on the unit's
        // own storage.
        EachFile,
        // The whole file system flushed once for the data and once more for
        // the names: many files on a stick, where one flush costs tens of
        // milliseconds. Folders are always flushed that way.
        WholeMedium,
    };
    enum class Result {
        Committed,
        // Not every entry took its name: those that did are whole under it,
        // the others are where they were (Outcome::renamed tells how many).
        NotCommitted,
        // Every entry is whole under its name, but the names could not be
        // flushed onto the medium: a cut power may still undo a rename.
        NotDurable,
    };
    struct Outcome {
        Result result = Result::Committed;
        int error = 0; // the errno of the failure
        FileFaults::Step step = FileFaults::Step::Check; // the step that failed
        int renamed = 0; // entries put under their names
        // The entry that failed at its rename had its name taken by an entry
        // that was set aside and could not be put back: it is still under its
        // aside name.
        bool previousSetAside = false;
        // The entry that failed at its rename replaced another one.
        bool hadPrevious = false;
        bool ok() const { return result == Result::Committed; }
    };

    // A file of any size; a folder.
    static constexpr qint64 AnySize = -1;
    static constexpr qint64 Folder = -2;

    explicit StagedFiles(Flush flush = Flush::EachFile);
    // Removes the temporaries not committed.
    ~StagedFiles();
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;

    // ".name.tmp"; with n of 2 or more, ".name~n.tmp", the n-th name a
    // temporary of name tries where the ones before it are held.
    static QString temporaryName(const QString &name, int n = 1);

    // Creates the temporary of name in folder (a descriptor) for writing,
    // exclusively, with the permissions mode: a file or a link under the
    // temporary's name (a leftover of a cut run, a link put there) is
    // removed first, never followed; a folder there refuses it (EEXIST).
    // For the unit's own storage, where nobody else puts files. The
    // descriptor, or -1 with errno.
    static int createTemporary(int folder, const QString &name, mode_t mode);
    // The same for a folder anybody may fill (a stick): the temporary is
    // made exclusively under a name nothing in the folder answers to
    // (".name.tmp", else ".name~2.tmp", and so on), and nothing that stands
    // there is ever removed or written through: it may be a PC's own file.
    // The descriptor, with the name taken in *temporary, or -1 with errno.
    static int createFreshTemporary(int folder, const QString &name, mode_t mode, QString *temporary);

    // Puts the file temporary of folder at name at once, durably, replacing
    // the file that stands there without ever freeing its space before the
    // new name is on the medium: the two trade names in one step where the
    // file system can (FAT since Linux 6.0), else the old one is set aside
    // under a fresh hidden name first. flush puts what the folder holds on
    // the medium (0 or errno); it runs before each name changes and after
    // the last, and the old file is removed after that. A folder at name is
    // never replaced (EISDIR). 0, or the errno of the failure (the
    // temporary is then removed, unless it holds the old file). *inPlace
    // (when given) tells whether name holds the new file, also after a
    // failure: one that came after the names changed (the old file's
    // removal, a flush) leaves the new file in place, and the old one under
    // the hidden name *leftover (when given) where it could not be removed.
    static int replaceFile(int folder, const QString &temporary, const QString &name, const std::function<int()> &flush,
        bool *inPlace = nullptr, QString *leftover = nullptr);
    // Writes content under a fresh temporary of name in folder (one anybody
    // may fill: createFreshTemporary) and puts it at name with
    // replaceFile(), whose result and out-values it gives.
    static int putFile(int folder, const QString &name, const QByteArray &content, const std::function<int()> &flush,
        bool *inPlace = nullptr, QString *leftover = nullptr);
    // Removes the file name of folder and flushes the folder onto the medium
    // (flush) while the file is still open: its space is freed only once no
    // entry on the medium can point at it. Then the file is let go and the
    // medium flushed once more, so that the space it freed is free on the
    // medium too (a stick pulled at once would otherwise keep it taken by
    // no entry). 0, or the errno of the failure.
    static int removeFile(int folder, const QString &name, const std::function<int()> &flush);

    // The folder at path (a host path of the unit's own) opened for the
    // descriptors the calls here take; invalid, with errno, when it cannot.
    static UniqueFd openFolder(const QString &path);

    // Writes all of size bytes of data to fd (a temporary) at its position,
    // asking the fault seam before each write; interrupted and short writes
    // go on. 0, or the errno of the failure (ENOSPC for a write that took
    // nothing).
    static int writeAll(int fd, const char *data, qint64 size);

    // Removes the entry name of folder: a file or a link (never what it
    // points at), or a folder with everything below it, links again
    // removed and never followed. 0 (also when there was none), or errno.
    static int removeAt(int folder, const QString &name);
    // The entries of an open folder, "." and ".." left out; false with
    // errno.
    static bool entriesOf(int folder, QList<QByteArray> &names);

    // What a commit does with an entry that stands at the name.
    enum class Existing {
        Replaced,
        // The name was chosen as a new one: anything that answers to it now
        // (on FAT also another entry's short alias) fails the commit with
        // EEXIST, and nothing is replaced.
        Refused,
    };

    // The temporary of name in folder takes name at the commit. It must then
    // be a regular file of size bytes (AnySize: of any size) or, with
    // Folder, a folder.
    void add(int folder, const QString &name, qint64 size = AnySize, Existing existing = Existing::Replaced);
    // The same for a temporary of another name (createFreshTemporary's).
    void addTemporary(int folder, const QString &temporary, const QString &name, qint64 size = AnySize,
        Existing existing = Existing::Replaced);
    // The temporary from in fromFolder takes name in folder. An entry that
    // stands at name is replaced: a file by the rename itself; a folder, with
    // an aside name, is renamed aside first, put back when the new one cannot
    // take its place, and removed once the new one is durable; with exchange
    // the two trade names in one step where the file system can (the old
    // one then goes under from, and is removed the same way).
    void add(int fromFolder, const QString &from, int folder, const QString &name, qint64 size,
        const QString &aside = QString(), bool exchange = false);

    // Whether an entry waits to take name in folder, or a name FAT would
    // hold as the same entry (one that differs only in case).
    bool holds(int folder, const QString &name) const;
    bool isEmpty() const { return m_entries.empty(); }

    Outcome commit();
    // Removes the temporaries of the entries not committed.
    void discard();
    // Forgets the entries not committed, leaving their temporaries where
    // they are (a whole copy that is worth keeping under its own name).
    void keep();

private:
    struct Entry {
        int fromFolder; // index into m_folders
        QString from;
        int folder;
        QString name;
        qint64 size;
        QString aside;
        bool exchange;
        Existing existing = Existing::Replaced;
    };
    struct HeldFolder {
        UniqueFd fd;
        dev_t device;
        ino_t inode;
    };
    // Where a replaced entry waits for its removal.
    struct Replaced {
        int folder;
        QString name;
    };

    int holdFolder(int fd);
    static QString nameKey(dev_t device, ino_t inode, const QString &name);
    int fd(int folder) const { return m_folders.at(size_t(folder)).fd.get(); }
    bool check(const Entry &entry, Outcome &outcome) const;
    bool flushData(Outcome &outcome) const;
    bool rename(const Entry &entry, Outcome &outcome, QList<Replaced> &replaced) const;
    // Whether the data and names are flushed a whole file system at a time.
    bool flushesWholeMedia() const;
    bool flushNames(const QList<Entry> &renamed, bool wholeMedia, Outcome &outcome) const;

    Flush m_flush;
    std::vector<HeldFolder> m_folders;
    QList<Entry> m_entries;
    // The names entries wait to take, by folder: a second file for a name
    // is found at once, however long the run.
    QSet<QString> m_names;
};
