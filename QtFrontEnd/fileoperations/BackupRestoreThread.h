#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <sys/types.h>

class MountedFolder;
class StickNameRecord;
class UsbStick;

// Copies every file below one folder into another, on its own thread, for
// the backup of the internal storage. UI-free: progress leaves as the
// progress(int) signal, one step per percent, and the outcome is read after
// finished(). One process-wide instance serves one run at a time.
//
// A backup never leaves the stick without a usable copy when it can help it:
// it is written into a folder beside the target, flushed onto the stick, and
// takes the target's name only once complete (StagedFiles), in one exchange
// of the two folders' names where the file system can, else with the
// previous copy set aside first; the previous copy is removed last. Only
// when the stick cannot hold both is the old copy removed before the copy
// starts, renamed away from the target's name first, and a run that then
// fails says that the stick holds no backup; a backup that cannot fit even
// without the old one is refused before anything is touched. The room is
// counted as the stick allocates it: a whole block (a FAT cluster) for each
// file, and blocks for each folder's entries.
//
// At no step does a cut power, a pulled stick or a crash leave part of a
// backup under the target's name.
//
// The run writes only below the folder that holds the target (the stick's
// mount folder, MountedFolder), never makes that folder, works through its
// descriptor held for the whole run, and never follows a link on the stick
// (one at a name the run uses is removed, never what it points at). Before
// each file it checks that the folder is still the stick it was when the run
// began: a stick pulled or seated anew during the run is a failed run, not a
// copy onto whatever is at that place now.
class BackupRestoreThread : public QThread
{
    Q_OBJECT

public:
    enum ErrorCode {
        NoError = 0,
        // The target ran out of space (or quota), or cannot hold the backup.
        TargetFull = 1,
        // A file could not be opened or read.
        FileError = 2,
        // A write to the target failed for another reason than space.
        WriteFailed = 3,
        // The target cannot be written at all: mounted read-only, or
        // turned read-only by the kernel after it found the file system
        // damaged.
        ReadOnly = 4,
    };

    explicit BackupRestoreThread(QObject *parent = nullptr);
    ~BackupRestoreThread() override;

    // The process-wide thread, made on first use and kept until exit.
    static BackupRestoreThread *instance();

    // Prepares a run from source into target (both host paths). With backup
    // the target is replaced as a whole (see above).
    void setData(const QString &source, const QString &target, bool backup);
    // Prepares a backup from source (a host path) into the folder named
    // folder at the top of stick; a stick without a mount folder fails the
    // run.
    void setData(const QString &source, const UsbStick &stick, const QString &folder);
    // Appends every file below path (a folder or file under the source) to
    // list and adds its size to totalBytes(): no "lost+found" folders, no
    // sub-folders named "training", no symbolic links; hidden entries in.
    void buildFileList(QStringList &list, QString path);
    // False with the user's message for a failed run, true otherwise
    // (message untouched).
    bool exitSuccessful(QString &message) const;

    QString sourceDir() const { return m_sourceDir; }
    QString targetDir() const { return m_targetDir; }
    // The folder a backup is written into before it takes the target's name.
    QString stagingDir() const;
    // Where the previous backup waits while the new one takes its name.
    QString previousDir() const;
    quint64 totalBytes() const { return m_totalBytes; }
    int errorCode() const { return m_errorCode; }

    // Block size of the copy.
    static constexpr qint64 kBlockSize = 65536;
    // How long the progress stays at 100 before the run ends, counted from
    // the end of the copy.
    static constexpr qint64 kFullBarMs = 250;

Q_SIGNALS:
    void progress(int percent);

protected:
    void run() override;

private:
    // Which complete backups a failed run left, for the message.
    enum Kept {
        KeptAsBefore,
        KeptPrevious,
        KeptNewInStaging,
        KeptBoth,
        KeptNone,
        // The new names could not be flushed: the medium may hold either
        // backup under the target's name, and the other one beside it.
        KeptUnflushed,
    };

    void backup(const QStringList &files);
    // Puts a previous backup that an interrupted run left aside back, or
    // removes it when a newer one has the target's name.
    void settlePreviousRun(int stick, const QString &target, const QString &previous);
    // Makes room for the new backup of files and its names record: the
    // previous one (at target) goes first when the stick cannot hold both,
    // renamed to staging, that rename flushed onto the stick, then removed.
    // False, with m_errorCode set and nothing touched, when the new one
    // cannot fit even without it; false with m_errorCode and m_kept set when
    // the removal fails.
    bool makeRoom(
        int stick, const QString &target, const QString &staging, const QStringList &files, const QByteArray &record);
    // A failed run on a stick that now takes no writes at all (mounted
    // read-only, or turned read-only by the kernel where it found damage)
    // says so, whichever error its failing step met.
    void noteReadOnly(const MountedFolder &medium);
    // Writes the names record (its text) at the top of the backup's folder
    // root; false, with m_errorCode set, when it cannot.
    bool writeRecord(int root, const QByteArray &record);
    // Gives the complete copy in staging the target's name; false, with
    // m_errorCode and m_kept set, when that fails.
    bool replaceTarget(const MountedFolder &medium, const QString &staging, const QString &target);
    // The path below the backup's folder that each file takes on the
    // stick: every name one FAT holds as it is, no two meeting (StickPlan);
    // empty for a file that found no name. nameRecord (when given) gets
    // every name with the unit's entry it stands for, for the backup's
    // names record.
    QStringList stickNames(const QStringList &files, StickNameRecord *nameRecord = nullptr) const;
    // Copies the listed files below m_sourceDir into the folder root, each
    // to its path in targets; before each, checks that medium (when given)
    // is still the stick. False on the first failure, with m_errorCode set.
    bool copyFiles(const QStringList &files, const QStringList &targets, int root, const MountedFolder *medium);
    bool copyFile(const QString &source, int folder, const QString &name, quint64 &copied, int &lastPercent);
    // The copy is over, done or not: the bar says 100 from here on.
    void endCopy();

    QString m_sourceDir;
    QString m_targetDir;
    bool m_backup = true;
    quint64 m_totalBytes = 0;
    // The size of each file of the list buildFileList made, in its order:
    // the room a backup needs is counted from them, without a second look
    // at every file.
    QList<quint64> m_fileSizes;
    int m_errorCode = NoError;
    Kept m_kept = KeptAsBefore;
    QElapsedTimer m_copyEnded;
};
