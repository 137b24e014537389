/*
 * Polls the control manager every half second until the last segment is saved, then starts the
 * next recording and deletes itself. A failed status ends the wait with an error dialog instead.
 */
#include "AutoRecordingRestart.h"

#include "Cpf_Status.h"
#include "Ctl_MgrIf.h"
#include "SideBar.h"

#include <QTimer>

AutoRecordingRestart::AutoRecordingRestart(SideBar &bar)
    : MessageDialog(MessageDialog::MSG_INFO, QStringLiteral("Restart recording"),
        QStringLiteral("A new recording will automatically start\n"
                       "after the current video has been converted."),
        QStringList()),
      m_bar(bar),
      m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &AutoRecordingRestart::restartTick);
    m_timer->start(500);
}

void AutoRecordingRestart::restartTick()
{
    if (!m_timer->isActive())
        return; // done: the next recording started or the restart failed
    int percent = 0;
    const int status = Ctl_MgrIf::Instance()->saveComplete(percent);
    if (status != CPF_OK) {
        m_timer->stop();
        MessageDialog::createError(QStringList{QStringLiteral("Restart recording failed!"),
                                       QStringLiteral("Ctl_MgrIf::saveComplete returned %1").arg(status)},
            QStringLiteral("ERROR!"));
        // Deferred deletion, because this slot is still running on the object.
        deleteLater();
        return;
    }
    // The recording does not start in the tick that first sees more than 99 percent, but at the
    // next tick with a good status.
    if (!m_saveSeenComplete) {
        m_saveSeenComplete = percent > 99;
        return;
    }
    m_timer->stop();
    m_bar.startRecording(-1);
    deleteLater();
}
