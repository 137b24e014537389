#pragma once

#include <QObject>

// Runs a plain function with its argument when doWork() is called (for
// instance from a worker thread's started() signal), then says finished().
class genericWorker : public QObject
{
    Q_OBJECT

public:
    genericWorker(void (*function)(void *), void *argument);

public Q_SLOTS:
    void doWork();

Q_SIGNALS:
    void finished();

private:
    void (*m_function)(void *);
    void *m_argument;
};
