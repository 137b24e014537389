#pragma once

#include <QByteArray>
#include <QStringList>

// Captures what the process writes to standard output (file descriptor 1)
// between construction and text(); the log layer writes there. QTest writes
// there too: a check that fails while the capture runs ends the test with
// its FAIL line in the capture, so a capture that ends with its test failed
// writes out what it took, and the failure shows where it happened.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Everything written so far; ends the capture.
    QByteArray text();
    // Everything written so far, the capture going on: for a test that waits
    // for a line to be written.
    QByteArray textSoFar();

private:
    // Ends the capture; with echo what it took goes on to standard output.
    void restore(bool echo = false);
    int m_saved = -1;
    int m_file = -1;
    QByteArray m_text;
};

// The log lines in captured text, each without its "seconds.micros " prefix.
QList<QByteArray> stripTimePrefixes(const QByteArray &captured);

// The log lines in captured text without their time prefix and without the
// colour sequences of the log's severities.
QList<QByteArray> plainLogLines(const QByteArray &captured);

// The lines that source logged, as "SEVERITY: text" (its "[source:line]: "
// dropped, so that a test does not depend on line numbers), in order; with
// withTraces the traces ("TRACE: ...") too, in their places.
QStringList sourceLogLines(const QByteArray &captured, const QString &source, bool withTraces);
