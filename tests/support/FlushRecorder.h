#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Records every fsync and syncfs of this process while it lives: a test that
// links FlushRecorder.cpp into its executable replaces the C library's two
// calls by ones that note what was flushed (and may refuse folders) before
// the real flush, so that the test sees the system calls themselves. One at
// a time; the code under test must run in the test's own process.
class FlushRecorder
{
public:
    struct Flush {
        QString path; // what the descriptor names, from /proc/self/fd
        bool folder = false;
        // The whole file system the descriptor lies on (syncfs).
        bool medium = false;
        QByteArray seen; // what inspect() returned at that moment
    };

    FlushRecorder();
    ~FlushRecorder();
    FlushRecorder(const FlushRecorder &) = delete;
    FlushRecorder &operator=(const FlushRecorder &) = delete;

    // Called at every flush of a folder or a file system; what it returns
    // is kept in seen.
    void setInspect(std::function<QByteArray()> inspect);
    // Every flush of a folder fails with EIO instead of flushing.
    void setFailFolders(bool fail);

    QList<Flush> flushes() const;
};
