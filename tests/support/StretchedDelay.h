#pragma once

#include <QtGlobal>

#include <functional>

class QTimer;

// A product's delay (a single-shot timer each change starts again, with the
// action at its end) looked at without timing the test. While this lives the
// delay is stretched far beyond any stall of a busy machine and made
// precise, so that it never ends between two steps of a test and its
// remaining time shows whether a change started it afresh. release() (or
// the end of this) puts back its own length and kind; a delay still running
// then starts again at its own length and ends by itself.
class StretchedDelay
{
public:
    static constexpr int kStretchedMs = 30000;

    explicit StretchedDelay(QTimer *timer);
    ~StretchedDelay();

    StretchedDelay(const StretchedDelay &) = delete;
    StretchedDelay &operator=(const StretchedDelay &) = delete;

    // Waits until part of the running delay has passed (as the timer tells
    // it), then makes change: true when the change was taken (change gives
    // true) and started the delay afresh.
    bool restartedBy(const std::function<bool()> &change);

    void release();

private:
    QTimer *m_timer;
    int m_interval;
    Qt::TimerType m_type;
    bool m_released = false;
};
