#pragma once

#include <csignal>

// How the process ends on signals.
//
// SIGTERM and SIGINT end it with status 0. Before the event loop runs (the
// start-up FIFO wait, FPGA programming) that happens at once, inside the
// handler, with async-signal-safe calls only. Once the event loop runs
// (enableShutdownThroughEventLoop), the handler only writes the signal into
// a self-pipe, and the loop logs it and quits with status 0.
//
// SIGPIPE is ignored: a write to a pipe or socket whose reader is gone fails
// with EPIPE.
//
// Crash signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGQUIT) append one crash
// record to "/home/root/veltrin_data/.local_system/qt_stack_trace" with raw
// writes and end the process at once with status 1.

void installQtSignalHandlers();
void qtSignalAction(int signal, siginfo_t *info, void *context);
void qtCrashSignalAction(int signal, siginfo_t *info, void *context);

// Routes SIGTERM and SIGINT into the running event loop from now on. Call
// with the application object existing; the loop then ends with status 0.
void enableShutdownThroughEventLoop();

// Appends the symbolised backtrace of the current thread to
// "/home/root/veltrin_data/.local_system/stack_trace".
void logUnhandledExceptionBacktrace();
