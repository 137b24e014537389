#include "StretchedDelay.h"

#include <QTest>
#include <QTimer>

namespace {
// How much of the stretched delay passes before a change: a start afresh
// shows as at least this much more remaining time.
constexpr int kPassedMs = 200;
} // namespace

StretchedDelay::StretchedDelay(QTimer *timer)
    : m_timer(timer), m_interval(timer->interval()), m_type(timer->timerType())
{
    m_timer->setTimerType(Qt::PreciseTimer);
    // Started again at the stretched length when it runs already.
    m_timer->setInterval(kStretchedMs);
}

StretchedDelay::~StretchedDelay()
{
    release();
}

bool StretchedDelay::restartedBy(const std::function<bool()> &change)
{
    const int passed = kStretchedMs - kPassedMs;
    if (!QTest::qWaitFor(
            [this, passed] { return m_timer->isActive() && m_timer->remainingTime() <= passed; }, kStretchedMs)) {
        return false;
    }
    if (!change())
        return false;
    return m_timer->isActive() && m_timer->remainingTime() > passed;
}

void StretchedDelay::release()
{
    if (m_released)
        return;
    m_released = true;
    m_timer->setTimerType(m_type);
    m_timer->setInterval(m_interval);
}
