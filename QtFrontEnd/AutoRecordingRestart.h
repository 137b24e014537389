#pragma once

#include "MessageDialog.h"

class QTimer;
class SideBar;

// The notice shown between two segments of a split recording: it waits for
// the control manager to finish saving the last segment and then starts the
// next one.
class AutoRecordingRestart : public MessageDialog
{
    Q_OBJECT

public:
    explicit AutoRecordingRestart(SideBar &bar);

    // The next segment would record the next exam's animal as this one's
    // clip: no recording outlives its exam.
    Closing closesWithExam() const override { return Closing::ClosesWithMenusAbove; }

public Q_SLOTS:
    void restartTick();

private:
    SideBar &m_bar;
    bool m_saveSeenComplete = false;
    QTimer *m_timer;
};
