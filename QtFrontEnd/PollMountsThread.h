#pragma once

#include <QThread>

// Watches the kernel's mount table "/proc/self/mounts", which the kernel
// flags as an exceptional condition whenever a file system is mounted or
// unmounted, and says mountChanged() each time. It blocks in select() rather
// than polling; stop() wakes it and ends it.
class PollMountsThread : public QThread
{
    Q_OBJECT

public:
    PollMountsThread();
    ~PollMountsThread() override;

    // Ends the watch and waits for the thread.
    void stop();

Q_SIGNALS:
    void mountChanged();

protected:
    void run() override;

private:
    int m_wake[2] = {-1, -1};
};
