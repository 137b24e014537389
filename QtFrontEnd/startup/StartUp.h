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

} // namespace StartUp

// Qt's messages go into the system log: debug as DEBUG, warnings as WARN,
// critical as ERROR, fatal as FATAL. A text that starts "[file:line]" is
// logged under that file and line.
void qtMessageToCpfLog(QtMsgType type, const QMessageLogContext &context, const QString &text);
