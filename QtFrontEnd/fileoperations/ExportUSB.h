#pragma once

#include "MountedFolder.h"
#include "StagedFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Copies the stored files of one export run onto the USB stick. Each file is
// copied under a temporary name in its target folder; when the run ends, the
// stick's file system is flushed once, every copy takes its final name and
// the folders that got names are flushed (StagedFiles). A name on the stick
// thus always holds a complete file, and a run that fails before its renames
// leaves every final name as it was and no temporary behind. One flush per
// run, not one per file: on a stick a flush costs tens of milliseconds.
//
// Every folder, temporary and rename goes through the stick's held mount
// folder (MountedFolder): nothing on the stick is followed as a link, and a
// stick re-mounted during the run is a failed run.
class ExportUSB : public QObject
{
    Q_OBJECT

public:
    explicit ExportUSB(const MountedFolder &medium = MountedFolder());
    // Removes the temporaries of a run that did not finish.
    ~ExportUSB() override;

    // Copies source (a device path) under a temporary name beside
    // destination (a device path below the stick's mount folder), which
    // stays untouched until finish(). False when a folder on the way is
    // missing or a link (never followed), when the copy failed (its
    // temporary is gone then), or when another file of the run already
    // waits for destination: two files on one name would leave the stick
    // with fewer files than the run counted.
    // With Existing::Refused destination was chosen as a new name: the
    // commit replaces nothing that answers to it by then, and fails.
    bool Export(QString const &source, QString const &destination,
        StagedFiles::Existing existing = StagedFiles::Existing::Replaced);
    // A small file of the run's own (the names record) put at relative below
    // the stick now, before any copy of the run takes its name: written
    // under a temporary name, flushed, put in place of the file that stood
    // there without freeing that one's space before the new name is on the
    // medium, flushed again (StagedFiles::replaceFile). 0, or the errno of
    // the failure (ENODEV when the stick went away or was mounted anew,
    // EISDIR when a folder stands at relative), logged. *inPlace (when
    // given) tells whether relative holds the new content, also after a
    // failure; what the failure left of the old file goes at discard().
    int replaceNow(const QString &relative, const QByteArray &content, bool *inPlace = nullptr);
    // Ends the run: the data of every copy onto the stick, then the final
    // names, then the folders holding them. 0 once all of it is on the
    // stick, otherwise the errno of the first failure (ENODEV when the
    // stick went away or was mounted anew). A failure before the renames
    // leaves every final name as it was and removes the temporaries.
    int finish();
    // Removes the temporaries of the run, and flushes their removal onto the
    // stick: a stick pulled right after keeps none of them (nor the space
    // they took). The final names stay as they were.
    void discard();
    // The paths below the stick of the copies that took their final names
    // at finish().
    QStringList placed() const { return m_placed; }

Q_SIGNALS:
    void updateFileProgress(int percent);

private:
    bool copy(
        int input, qint64 size, int folder, const QString &name, QString const &source, StagedFiles::Existing existing);
    // The folder relative below the stick's, opened without following a
    // link; -1 with errno.
    int openFolder(const QString &relative);

    MountedFolder m_medium;
    StagedFiles m_staged{StagedFiles::Flush::WholeMedium};
    // The final names of the copies waiting, below the stick, in the order
    // they take them; and those that took them.
    QStringList m_waiting;
    QStringList m_placed;
    // A temporary was removed, or a copy took its name, since the stick was
    // last flushed.
    bool m_unflushed = false;
    // Old files that replaceNow() could not remove, below the stick.
    QStringList m_leftovers;
    QString m_folderPath;
    UniqueFd m_folder;
};
