#pragma once

#include <QList>

// The threads of this process that started after a point, and whether one of
// them has reached a wait in the kernel for a descriptor (select, poll and
// their kin), as the kernel reports it (/proc/self/task). A test that must
// act while a thread of the code under test is blocked in its receive waits
// for that instead of guessing how long it takes to get there.
class StartedThreads
{
public:
    // Notes the threads running now.
    StartedThreads();

    // The threads started since, by kernel thread id.
    QList<int> started() const;

    // True once one of the threads started since sleeps in a wait for
    // descriptors; false when none does within timeoutMs.
    bool waitUntilOneWaitsOnDescriptors(int timeoutMs = 10000) const;

    // Whether thread tid of this process sleeps in a wait for descriptors now.
    static bool waitsOnDescriptors(int tid);

private:
    QList<int> m_before;
};
