/*
 * Watches one file being written by the control manager, from the answer to the request until 100
 * percent or a failure. start() clears the shared record s_save and must run before the progress
 * dialog calls poll(). Each poll either passes the manager's percentage on or, after a failure,
 * writes 100 so the dialog closes. completed() then tells a real finish from such an ending.
 */
#include "SaveCompletion.h"

#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "MessageDialog.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {
struct RunningSave {
    QString path;
    int lastPercent = -1;
    QElapsedTimer sinceProgress;
    bool completed = false;
    bool reported = false;
};
RunningSave s_save;

QString statusText(int status)
{
    const char *name = Cpf_StatusName(status);
    return name ? QString::fromLatin1(name) : QString::number(status);
}

// Reported once per save; the poll that follows a report ends the dialog.
void report(const QString &reason, const QString &logText)
{
    CPF_LOG(ERROR, "SaveCompletion") << logText;
    MessageDialog::createError(
        QStringLiteral("The file %1 was not saved.\n\n%2").arg(QFileInfo(s_save.path).fileName(), reason),
        QStringLiteral("ERROR!"));
    s_save.reported = true;
}
} // namespace

int SaveCompletion::stallLimitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VELTRIN_SAVE_STALL_MS", &ok);
    return ok && ms > 0 ? ms : 30000;
}

bool SaveCompletion::start(int status, const QString &path)
{
    s_save = RunningSave();
    // Set before the status is looked at, because report() takes the file name from s_save.
    s_save.path = path;
    if (status != CPF_OK) {
        report(QStringLiteral("The system did not accept the save."),
            QStringLiteral("save of %1 refused: %2").arg(path, statusText(status)));
        return false;
    }
    s_save.sinceProgress.start();
    return true;
}

Cpf_Status SaveCompletion::poll(int &percent)
{
    // A failure was already shown, so the manager is not asked again and no second message
    // appears.
    if (s_save.reported) {
        percent = 100;
        return CPF_OK;
    }
    int reported = -1;
    const int status = Ctl_MgrIf::Instance()->saveComplete(reported);
    if (status != CPF_OK) {
        report(QStringLiteral("The system did not report the progress of the save."),
            QStringLiteral("save of %1: progress poll failed: %2").arg(s_save.path, statusText(status)));
        percent = 100;
        return CPF_OK;
    }
    if (reported >= 100) {
        s_save.completed = true;
        percent = reported;
        return CPF_OK;
    }
    // Only a changed figure restarts the clock. A save that stays at 40 is given up once
    // stallLimitMs() has passed since 40 was first seen; one that reports -1 from the beginning is
    // measured from start().
    if (reported != s_save.lastPercent) {
        s_save.lastPercent = reported;
        s_save.sinceProgress.restart();
    } else if (s_save.sinceProgress.elapsed() >= stallLimitMs()) {
        report(QStringLiteral("The save made no progress for %1 seconds.").arg(stallLimitMs() / 1000),
            QStringLiteral("save of %1 stalled at %2 %").arg(s_save.path).arg(reported));
        percent = 100;
        return CPF_OK;
    }
    percent = reported;
    return CPF_OK;
}

bool SaveCompletion::completed()
{
    return s_save.completed;
}
