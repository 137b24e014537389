#include "ExamEnd.h"

#include "ButtonBar.h"
#include "FrozenImage.h"
#include "MenuButtonHandler.h"
#include "MessageDialog.h"
#include "mainwindow.h"

#include <QStringList>

namespace {
// The message's text for the work dropped; empty when none was.
QString droppedText(const QString &exam, const QStringList &dropped)
{
    if (dropped.isEmpty())
        return QString();
    const QString whose = exam.isEmpty() ? QStringLiteral("The exam") : QStringLiteral("The exam of '%1'").arg(exam);
    return QStringLiteral("%1 ended. Not saved:\n\n%2").arg(whose, dropped.join(QLatin1Char('\n')));
}
} // namespace

void ExamEnd::ended(const QString &exam, MainWindow &window)
{
    QStringList dropped;
    // First, before any handler closes: a save dialog closing must not find
    // a recording still running, nor a stop open a dialog for its clip.
    if (window.stopRecording(false))
        dropped << QStringLiteral("the clip being recorded");
    ButtonBar *bar = ButtonBar::Instance();
    const auto rule = [](const MenuButtonHandler &h) { return h.closesWithExam(); };
    for (const MenuButtonHandler *h : bar->HandlersWhere(rule)) {
        const QString work = h->droppedWithExam();
        if (!work.isEmpty() && !dropped.contains(work))
            dropped << work;
    }
    bar->DeleteHandlersWhere(rule);
    FrozenImage::examEnded();
    const QString text = droppedText(exam, dropped);
    if (!text.isEmpty())
        MessageDialog::createWarn(text, QStringLiteral("WARNING!"));
}
