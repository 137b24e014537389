#pragma once

#include "MountedFolder.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// Copies the stored files of one export run onto the USB stick. Each file is
// copied under a temporary name in its target folder; when the run ends, the
// stick's file system is flushed once, every copy takes its final name and
// the folders that got names are flushed. A name on the stick thus always
// holds a complete file, and a run that fails before its renames leaves every
// final name as it was and no temporary behind. One flush per run, not one
// per file: on a stick a flush costs tens of milliseconds.
//
// Paths given are device paths; the medium is the stick's mount folder (a
// host path) as it was when the run began.
class ExportUSB : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 BlockSize = 65536;

    // A flush of a descriptor: of a whole file system (default ::syncfs) or
    // of one folder (default ::fsync). Tests give ones that fail.
    using FlushFunction = int (*)(int fd);

    explicit ExportUSB(const MountedFolder &medium = MountedFolder());
    // Removes the temporaries of a run that did not finish.
    ~ExportUSB() override;

    // Copies source under a temporary name beside destination, which stays
    // untouched until finish(). False when the copy failed; its temporary is
    // gone then.
    bool Export(QString const &source, QString const &destination);
    // Ends the run: the data of every copy onto the stick, then the final
    // names, then the folders holding them. 0 once all of it is on the
    // stick, otherwise the errno of the first failure (ENODEV when the
    // stick went away). A failure before the renames leaves every final name
    // as it was and removes the temporaries.
    int finish();
    // Removes the temporaries of the run; the final names stay as they were.
    void discard();

    static void setFileSystemFlush(FlushFunction flush);
    static void setFolderFlush(FlushFunction flush);

Q_SIGNALS:
    void updateFileProgress(int percent);

private:
    struct Pending {
        QString temporary; // host paths
        QString final;
    };

    bool copyData(int input, int output, qint64 size, QString const &source);

    MountedFolder m_medium;
    QList<Pending> m_pending;
    QSet<QString> m_finals;
};
