#pragma once

// The hardware layer's answer to every failure: print the message, ": " and
// the system's error text on standard error (as perror does) and abort, so
// that the crash handler records where the process stopped.
[[noreturn]] void hw_fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
