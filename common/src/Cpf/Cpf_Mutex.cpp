#include "Cpf_Mutex.h"

Cpf_Mutex::Cpf_Mutex()
{
    pthread_mutex_init(&m_mutex, nullptr);
}

Cpf_Mutex::~Cpf_Mutex()
{
    pthread_mutex_destroy(&m_mutex);
}

Cpf_Status Cpf_Mutex::lock()
{
    if (pthread_mutex_lock(&m_mutex) != 0)
        return CPF_MUTEX_ERROR;
    m_locked = true;
    return CPF_OK;
}

Cpf_Status Cpf_Mutex::unlock()
{
    // Cleared before the release: once released another thread may lock and
    // set it, and that must not be undone here.
    const bool was = m_locked.exchange(false);
    if (pthread_mutex_unlock(&m_mutex) != 0) {
        m_locked = was;
        return CPF_MUTEX_ERROR;
    }
    return CPF_OK;
}
