#pragma once

#include "Cpf_Status.h"

#include <atomic>
#include <pthread.h>

// A plain (non-recursive) POSIX mutex that remembers whether it is held.
class Cpf_Mutex
{
public:
    Cpf_Mutex();
    ~Cpf_Mutex();
    Cpf_Mutex(const Cpf_Mutex &) = delete;
    Cpf_Mutex &operator=(const Cpf_Mutex &) = delete;

    Cpf_Status lock();
    Cpf_Status unlock();
    bool isLocked() const { return m_locked.load(); }

private:
    pthread_mutex_t m_mutex;
    std::atomic<bool> m_locked{false};
};
