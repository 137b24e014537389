#include "ExamEnd.h"

#include "FrozenImage.h"
#include "GiveWay.h"
#include "MenuButtonHandler.h"
#include "mainwindow.h"

void ExamEnd::ended(const QString &exam, MainWindow &window)
{
    GiveWay way(exam.isEmpty() ? QStringLiteral("The exam ended") : QStringLiteral("The exam of '%1' ended").arg(exam));
    // First, before any handler closes: a save dialog closing must not find
    // a recording still running, nor a stop open a dialog for its clip.
    if (window.stopRecording(false))
        way.dropped(QStringLiteral("the clip being recorded"));
    way.closeWhere([](const MenuButtonHandler &h) { return h.closesWithExam(); });
    FrozenImage::examEnded();
}
