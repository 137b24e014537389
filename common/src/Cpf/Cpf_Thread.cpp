/*
 * Runs _mainLoop on a POSIX thread; stop sets a flag, wakes the loop through _notify and waits for
 * it to end.
 */
#include "Cpf_Thread.h"

#include <cerrno>

Cpf_Thread::~Cpf_Thread() = default;

void *Cpf_Thread::entry(void *self)
{
    static_cast<Cpf_Thread *>(self)->_mainLoop();
    return nullptr;
}

Cpf_Status Cpf_Thread::start()
{
    // Set before the thread exists, so the loop cannot see old values.
    m_running = true;
    m_stopRequested = false;
    const int rc = pthread_create(&m_thread, nullptr, &Cpf_Thread::entry, this);
    if (rc == 0)
        return CPF_OK;
    m_running = false;
    switch (rc) {
    case EAGAIN: return CPF_INSUF_RES;
    case EPERM: return CPF_INSUF_PERM;
    default: return CPF_INV_VAL;
    }
}

Cpf_Status Cpf_Thread::stop()
{
    if (!m_running)
        return CPF_NOT_IN_USE;
    m_stopRequested = true;
    _notify();
    // A thread cannot join itself.
    if (pthread_equal(pthread_self(), m_thread))
        pthread_detach(m_thread);
    else
        pthread_join(m_thread, nullptr);
    m_running = false;
    return CPF_OK;
}
