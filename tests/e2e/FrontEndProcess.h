#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// The built QtFrontEnd as a process, with the environment of the test (its
// device root, shared-memory prefix and reply timeout).
class FrontEndProcess
{
public:
    FrontEndProcess();
    ~FrontEndProcess();

    // Another build of the front end to run (a benchmark compares two).
    void setProgram(const QString &path) { m_program = path; }
    void start(const QStringList &arguments);
    // Everything it printed so far.
    QByteArray output();
    // Waits until its output holds text.
    bool waitForOutput(const QByteArray &text, int timeoutMs = 20000);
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
