#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// veltrin-devsim as a real process for end-to-end tests: started against a
// device root, ready once it has printed its stand-ins, ended with SIGTERM.
class DevSimProcess
{
public:
    explicit DevSimProcess(const QString &program) : m_program(program) { }
    ~DevSimProcess();

    // Starts it with --root and the further arguments and waits until it is
    // ready; false (see output()) otherwise.
    bool start(const QString &root, const QStringList &arguments = {});
    // Sends SIGTERM and returns the exit code (-1 when it did not end cleanly).
    int stop();
    QByteArray output();
    void signal(int number);
    qint64 pid() const { return m_process.processId(); }
    // Runs the program once more on the same root with arguments (a
    // request to this simulator, such as --plug LABEL) and waits for its
    // end; its exit code (-1 when it did not end normally), what it printed
    // in output.
    int request(const QStringList &arguments, QByteArray *output = nullptr) const;

private:
    QString m_program;
    QString m_root;
    QProcess m_process;
    QByteArray m_output;
};
