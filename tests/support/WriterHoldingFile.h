#pragma once

#include <QProcess>
#include <QString>

// A process that holds a file open for writing until it is let go: a tool
// being written, or another thread's child that has not run its own program
// yet. A test never holds such a file itself: the child of a start that
// failed inherits the hold and keeps it past the pause that should free it.
class WriterHoldingFile
{
public:
    WriterHoldingFile() = default;
    WriterHoldingFile(const WriterHoldingFile &) = delete;
    WriterHoldingFile &operator=(const WriterHoldingFile &) = delete;
    ~WriterHoldingFile() { letGo(); }

    // Starts the holder and waits until it has the file open.
    bool hold(const QString &path);

    // Lets the file go and waits until the holder has ended (a process's
    // files are closed before its end can be waited for).
    bool letGo();

private:
    QProcess m_process;
};
