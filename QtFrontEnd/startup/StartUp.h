#pragma once

#include <QStringList>

#include <cstdint>
#include <optional>

// The pieces of the front end's start-up that come before Qt's application
// object: the command line and the wait for the video pipeline.
namespace StartUp {

struct CommandLine {
    uint16_t mailboxPort = 0;
    uint32_t controlManagerHost = 0x7F000001u; // 127.0.0.1
};

// The mailbox port (first argument, a decimal number) and "--host" /
// "-host" with a dotted IPv4 address. Nothing (after the usage lines are
// traced) when the port is missing or no number.
std::optional<CommandLine> parseCommandLine(const QStringList &arguments);

// Unless "/tmp/qtstartup" exists already, makes it a FIFO and waits until
// the video pipeline writes "RUN" into it.
void waitForVideoPipeline();

// Raises the process's soft limit of open files to its hard limit: a run
// onto a stick holds one descriptor for each folder it writes into until its
// files take their names. The limit reached, or false when it cannot be
// raised.
bool raiseOpenFileLimit();

// Has every thread of the process allocate from the main thread's heap.
// glibc gives a thread that allocates while others do a heap (an arena) of
// its own, and a heap a thread used stays with the process once it ends. A
// short-lived worker frees a megabyte or so to the top of that heap (a move's
// relabel the coefficients of the image it checks, an export's or a backup's
// copy its buffer), and the trim the front end runs once its screens settle
// returns free pages inside every heap but shortens only the main heap at its
// top: each such heap keeps what its largest worker freed, and a long-lived
// thread that starts later (the WiFi manager's) takes a heap a worker left,
// so that the next worker makes another. With one heap the trim returns it
// all; the threads other than the GUI thread allocate seldom, so they hardly
// ever wait for each other on its lock. Call it first thing in main: a thread
// that has allocated before keeps the heap it was given. False when the
// allocator refuses; where it is not glibc's, which keeps no heap per thread,
// true.
bool shareOneHeap();

} // namespace StartUp

// Qt's messages go into the system log: debug as DEBUG, warnings as WARN,
// critical as ERROR, fatal as FATAL. A text that starts "[file:line]" is
// logged under that file and line.
void qtMessageToCpfLog(QtMsgType type, const QMessageLogContext &context, const QString &text);
