#pragma once

#include <QThread>

// Watches the kernel's mount table "/proc/self/mounts", which the kernel
// flags as an exceptional condition whenever a file system is mounted or
// unmounted, and says mountChanged() each time. It blocks in select() rather
// than polling; stop() wakes it and ends it. A table that is not there yet
// (a device root's, written later) is looked for again every second, and its
// coming counts as a change.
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
    // Whether stop() woke the thread within ms.
    bool wokenWithin(int ms) const;

    int m_wake[2] = {-1, -1};
};
