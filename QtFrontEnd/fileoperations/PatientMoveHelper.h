#pragma once

#include "PatientQuery.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Decides what to carry where when checked stored files and folders go to
// another patient, has the patient data inside them rewritten, and moves them
// (a file that takes the patient as its rewritten copy, anything else with
// "mv"), or copies one with "cp". Paths in and out are device paths; the
// files are found under the device root. Nothing that already stands at a
// destination is ever replaced: a file that collides stays where it is, a
// folder that collides is merged file by file.
class PatientMoveHelper
{
public:
    // Called with 1 (or 100 when there is nothing to move) before moving,
    // after each single move with the share done (never 100 before the end),
    // and with 100 at the end.
    using ProgressCallback = void (*)(int percent, void *context);

    struct SelectionSet {
        // The device folder of every selected entry that is not a folder.
        QSet<QString> parentFolders;
        // Every non-empty selected path, in the selection's order, as it
        // lies under the device root.
        QList<QFileInfo> entries;
        bool holdsFolder = false;
    };

    // The rewritten copies of the files a move carries (see relabel). Each
    // waits beside its file under the file's hidden temporary name until it
    // takes the file's name at the destination; only then does the file
    // itself go. Whatever copy was not put in place goes with this object: a
    // file that did not move keeps the record it had.
    class Relabelled
    {
    public:
        Relabelled() = default;
        ~Relabelled();
        Relabelled(const Relabelled &) = delete;
        Relabelled &operator=(const Relabelled &) = delete;

        // After a failed relabel: the file that could not take the patient.
        QString failedFile() const { return m_failedFile; }

    private:
        friend class PatientMoveHelper;
        // A file's device path, and the host path its copy lies under now.
        QHash<QString, QString> m_copies;
        QString m_failedFile;
    };

    SelectionSet buildSelectionSet(const QStringList &selection) const;

    // What "mv" carries, each path once: the files themselves when the
    // selection is files of one folder, else the folders (a file stands for
    // its whole folder). The source root itself, anything outside it and
    // anything inside another target are never targets.
    QStringList buildMoveTargets(const QStringList &selection, const QString &sourceRoot) const;
    // The folder the targets go into: for files of one folder below the
    // source root, a folder of that folder's name in the destination root.
    QString resolveDestinationDir(
        const QStringList &selection, const QString &sourceRoot, const QString &destinationRoot) const;
    // Exactly the files the move will carry whose patient data is rewritten:
    // hidden files and links are left alone.
    QStringList buildMetadataTargets(const QStringList &selection, const QStringList &moveTargets,
        const QString &sourceRoot, const QString &destinationRoot) const;
    // Rewrites the files in place, one after the other. With carried: true
    // when every file now carries the patient, also when a folder could not
    // be flushed after a rewrite (which fails the rewrite, but is no reason
    // to undo what carries the patient).
    bool updateMetadata(const QStringList &paths, const PatientQuery::Result &patient, bool *carried = nullptr) const;
    // Writes patient into a copy of each of paths, beside the file; no file
    // changes. The work runs on a thread of its own while the event loop
    // turns without user input: a long or damaged clip takes its time. False
    // when a file cannot take the patient: copies then names it and holds no
    // copy.
    bool relabel(const QStringList &paths, const PatientQuery::Result &patient, Relabelled &copies) const;
    // True when everything to be moved was moved; stops at the first failed
    // move (what moved before stays moved), naming in failedItem the file or
    // folder it failed on. With copies, a file that has one goes as its copy:
    // the copy takes the file's name at the destination (flushed, renamed,
    // its folder flushed; never over anything standing there), and only then
    // is the file removed, so that whenever the move is cut short each folder
    // holds the file with the record of its own patient (both of them at
    // worst), never the other's. A folder whose files have copies is
    // therefore made at the destination and filled file by file rather than
    // moved in one piece, and goes once it is empty. A copy that cannot take
    // its name, or whose folder cannot be flushed, fails the move with its
    // file still in place.
    bool moveFiles(const QStringList &selection, const QStringList &moveTargets, const QString &sourceRoot,
        const QString &destinationRoot, ProgressCallback progress, void *context, Relabelled *copies = nullptr,
        QString *failedItem = nullptr) const;

    // Moves source into destinationFolder under its own name with "mv",
    // turning the event loop (without user input) while it runs. True only
    // when nothing stood at the target before, "mv" succeeded, and the item
    // is at the target and gone from the source afterwards.
    static bool runMoveProcess(const QString &source, const QString &destinationFolder);
    enum class Outcome { Made, Failed, NotRelabelled };
    // Moves the file source into destinationFolder under its own name, with
    // patient, when given, written into it on the way: a file that takes the
    // patient goes as its rewritten copy, as moveFiles carries it; any other
    // file (or any file without a patient) by runMoveProcess. Made only when
    // nothing stood at the name and the file is there and gone from its
    // folder; NotRelabelled, before anything changed, when it cannot take the
    // patient.
    static Outcome moveFile(
        const QString &source, const QString &destinationFolder, const PatientQuery::Result *patient = nullptr);
    // Copies source (a folder with everything in it) into destinationFolder
    // under its own name. "cp" writes the copy in a hidden folder beside its
    // place (named by StagedFiles' rule of temporaries), where patient, when
    // given, is written into it; the copy is then flushed and renamed into its
    // place, so that the name never shows a part of a copy, even after a cut
    // power. Made only when nothing stood at the name, "cp" succeeded and the
    // copy is there with the source still in place; whatever fails leaves no
    // copy.
    static Outcome copyFile(
        const QString &source, const QString &destinationFolder, const PatientQuery::Result *patient = nullptr);
    // copyFile without a patient; true when the copy was made.
    static bool runCopyProcess(const QString &source, const QString &destinationFolder);

    // Removes what moves, copies and rewrites of stored files cut short (by
    // a crash or a cut power) left hidden in the patients' folders and the
    // unassigned folder: a copy's hidden folder, a rewritten copy that waits
    // beside its file, a link under a temporary's name (never what it leads
    // to). A hidden temporary file with no file of its name beside it is left
    // alone: it may be a save the control manager is still writing. Run as
    // the front end starts, before any of them.
    static void removeLeftovers();

private:
    struct MoveRun;
    static bool runFileProcess(const QString &program, const QStringList &options, const QString &source,
        const QString &destinationFolder, bool keepsSource);
};
