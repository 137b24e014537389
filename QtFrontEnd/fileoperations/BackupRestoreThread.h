#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <sys/types.h>

class MountedFolder;

// Copies every file below one folder into another, on its own thread, for
// the backup of the internal storage. UI-free: progress leaves as the
// progress(int) signal, one step per percent, and the outcome is read after
// finished(). One process-wide instance serves one run at a time.
//
// A backup never leaves the stick without a usable copy: it is written into
// a folder beside the target, flushed onto the stick, and takes the target's
// name only once complete; the previous copy is renamed aside first and
// removed last. Only when the stick cannot hold both is the old copy removed
// before the copy starts.
//
// The run writes only below the folder that holds the target (the stick's
// mount folder), never makes that folder, and checks before each file that
// it is still the folder it was when the run began: a stick pulled during
// the run is a failed run, not a copy onto whatever is left at that place.
class BackupRestoreThread : public QThread
{
    Q_OBJECT

public:
    enum ErrorCode {
        NoError = 0,
        // A write came up short: the target ran out of space.
        TargetFull = 1,
        // A file could not be opened or read.
        FileError = 2,
    };

    // The write of one block. The default is ::write; tests give one that
    // runs out of space.
    using WriteFunction = ssize_t (*)(int fd, const void *data, size_t size);
    // Renaming a folder, and removing one with all its content; the defaults
    // are ::rename and QDir::removeRecursively. Tests give ones that fail.
    using RenameFunction = int (*)(const char *from, const char *to);
    using RemoveFunction = bool (*)(const QString &folder);

    explicit BackupRestoreThread(QObject *parent = nullptr);
    ~BackupRestoreThread() override;

    // The process-wide thread, made on first use and kept until exit.
    static BackupRestoreThread *instance();

    // Prepares a run from source into target (both host paths). With backup
    // the target is replaced as a whole (see above).
    void setData(const QString &source, const QString &target, bool backup);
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

    static void setWriteFunction(WriteFunction write);
    static void setRenameFunction(RenameFunction rename);
    static void setRemoveFunction(RemoveFunction remove);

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
    // Which complete backups a failed replacement left, for the message.
    enum Kept { KeptAsBefore, KeptPrevious, KeptNewInStaging, KeptBoth };

    void backup(const QStringList &files);
    // Puts a previous backup that an interrupted run left aside back, or
    // removes it when a newer one has the target's name.
    void settlePreviousRun(const QString &target, const QString &previous);
    // Gives the complete copy in staging the target's name; false, with
    // m_errorCode and m_kept set, when that fails.
    bool replaceTarget(const MountedFolder &medium, const QString &staging, const QString &target);
    void setFlushError(int error, const QString &folder);
    // Copies the listed files below m_sourceDir into root; false on the
    // first failure, with m_errorCode set.
    bool copyFiles(const QStringList &files, const MountedFolder &root);
    bool copyFile(const QString &source, const QString &target, quint64 &copied, int &lastPercent);
    // The copy is over, done or not: the bar says 100 from here on.
    void endCopy();

    QString m_sourceDir;
    QString m_targetDir;
    bool m_backup = true;
    quint64 m_totalBytes = 0;
    int m_errorCode = NoError;
    Kept m_kept = KeptAsBefore;
    QElapsedTimer m_copyEnded;
};
