#pragma once

// Printf-style trace and error lines. Plain linkage so that the hardware
// layer's free functions can call them too.
extern "C" {

// Prints (time-prefixed) only when level is at or below the device's debug
// level, read once from "/etc/debug.level" (3 when the file is absent).
int cpf_trace(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Always prints, with an optional ANSI colour sequence; the back end of CpfLog.
int cpf_ansi_trace(const char *colour, const char *format, ...) __attribute__((format(printf, 2, 3)));

// An error line: "Error: " and the text, whatever the debug level.
void cpf_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Kept for callers that register with the trace layer; they do nothing.
void cpf_traceRegister(void);
void cpf_traceUnregister(void);
}
