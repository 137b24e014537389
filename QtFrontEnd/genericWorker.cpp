/*
 * Runs the stored function to completion before emitting finished(); a null function still gets
 * the signal.
 */
#include "genericWorker.h"

genericWorker::genericWorker(void (*function)(void *), void *argument) : m_function(function), m_argument(argument)
{
}

void genericWorker::doWork()
{
    if (m_function)
        m_function(m_argument);
    Q_EMIT finished();
}
