#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// The built QtFrontEnd as a process, with the environment of the test (its
// device root and shared-memory prefix) and a reply timeout of its own.
class FrontEndProcess
{
public:
    // How long the front end waits for an answer of the control manager or
    // the Bluetooth daemon before it takes the request as unanswered: the
    // stand-ins answer in this process, which a loaded machine may keep
    // from answering for far longer than the half second the other tests
    // allow, and a request taken as unanswered changes what the front end
    // does next.
    static constexpr int kReplyTimeoutMs = 10000;

    FrontEndProcess();
    ~FrontEndProcess();

    // Another build of the front end to run (a benchmark compares two).
    void setProgram(const QString &path) { m_program = path; }
    void start(const QStringList &arguments);
    // Everything it printed so far.
    QByteArray output();
    // How much it printed so far: a mark for the waits below, so that a
    // line printed before the mark does not count.
    qsizetype outputMark() { return output().size(); }
    // Waits until its output holds text (from the mark on).
    bool waitForOutput(const QByteArray &text, int timeoutMs = 20000, qsizetype from = 0);
    // Waits until text occurs count times in its output from the mark on.
    bool waitForOutputCount(const QByteArray &text, int count, int timeoutMs = 20000, qsizetype from = 0);
    // Waits for its end; its exit status, or -1 when it did not end
    // normally within the time.
    int waitForExit(int timeoutMs = 20000);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    void signal(int number);
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_program = QStringLiteral(FRONTEND_PATH);
    QByteArray m_output;
};
