#pragma once

#include <QByteArray>

// Captures what the process writes to standard output (file descriptor 1)
// between construction and text(); the log layer writes there.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Everything written so far; ends the capture.
    QByteArray text();

private:
    void restore();
    int m_saved = -1;
    int m_file = -1;
    QByteArray m_text;
};

// The log lines in captured text, each without its "seconds.micros " prefix.
QList<QByteArray> stripTimePrefixes(const QByteArray &captured);

// The log lines in captured text without their time prefix and without the
// colour sequences of the log's severities.
QList<QByteArray> plainLogLines(const QByteArray &captured);
