#pragma once

#include "Cpf_Status.h"

#include <atomic>
#include <pthread.h>

// A POSIX thread that runs the virtual _mainLoop once; _mainLoop looks at
// stopRequested() to know when to end.
class Cpf_Thread
{
public:
    Cpf_Thread() = default;
    Cpf_Thread(const Cpf_Thread &) = delete;
    Cpf_Thread &operator=(const Cpf_Thread &) = delete;

    Cpf_Status start();
    virtual Cpf_Status stop();

    bool isRunning() const { return m_running.load(); }

protected:
    // Not virtual on purpose: a derived class stops its thread in its own
    // destructor, before its members go.
    ~Cpf_Thread();

    virtual void _mainLoop() = 0;
    // Called by stop() after the flag is set and before the join: the place
    // to wake a main loop that is blocked.
    virtual void _notify() { }

    bool stopRequested() const { return m_stopRequested.load(); }

private:
    static void *entry(void *self);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    pthread_t m_thread{};
};
