#pragma once

#include "Catchup.h"
#include "FrontEndTest.h"
#include "ScreenPixels.h"

#include "ButtonBar.h"
#include "ElidedLabel.h"
#include "KeyContainer.h"
#include "PatientDialog.h"
#include "PatientListField.h"
#include "Settings.h"
#include "TopBar.h"
#include "VeltrinFbScreen.h"
#include "mainwindow.h"

#include <QApplication>
#include <QImage>
#include <QTest>

// A patient's exam started as the vet starts one, keys as the keypad
// delivers them: the Patient key (with no workflow taking it, the search
// opens), Down to the list, Right to the patient's row, Select (Start Exam).
inline void startExamOnKeypad(int key)
{
    keypadKey(KeyContainer::Key_Patient);
    auto *search = dynamic_cast<PatientDialog *>(ButtonBar::Instance()->ActiveHandler());
    QVERIFY(search);
    PatientListField *list = search->patientList();
    QVERIFY(focusOnKeypad(list->view(), search->fieldCount() + 2));
    for (int i = 0; i < 8 && list->currentKey() != key; ++i)
        keypadKey(Qt::Key_Right);
    QCOMPARE(list->currentKey(), key);
    keypadKey(KeyContainer::Key_Select);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Settings::value(Cfg_Settings::PATIENT_KEY).toString(), QString::number(key));
}

// For tests on the front end's own screen: what the screen shows of the top
// bar's patient line (label null), or of the line's label of that name alone
// ("owner", "patient", "patientId"), once the screen shows what the bar
// painted of the whole line (not the clock, whose minute may turn between two
// pictures). Null, with a warning, where a label's shown text is wider than
// the label, where the bar's clock is off the screen, where the line has no
// such label, or where the screen did not catch up within timeoutMs, which
// only stops a hang.
inline QImage patientLineOnScreen(int timeoutMs, const char *label = nullptr)
{
    QWidget *window = MainWindow::Instance();
    TopBar *top = MainWindow::Instance()->getTopBar();
    const auto *owner = top->findChild<ElidedLabel *>(QStringLiteral("owner"));
    QWidget *line = owner ? owner->parentWidget() : nullptr;
    if (!line)
        return QImage();
    const QWidget *part = label ? line->findChild<ElidedLabel *>(QLatin1String(label)) : line;
    if (!part) {
        qWarning("the patient line has no label \"%s\"", label);
        return QImage();
    }
    // Repaints still waiting are painted first: the screen is compared with
    // what the bar painted, which must be what it shows now.
    drainEvents();
    const QRect rect(line->mapTo(window, QPoint(0, 0)), line->size());
    if (!QTest::qWaitFor([&] { return pixelsNotShown(window, rect) == 0; }, timeoutMs))
        return QImage();
    for (const ElidedLabel *shown : top->findChildren<ElidedLabel *>()) {
        const int width = shown->fontMetrics().horizontalAdvance(shown->shownText());
        if (width > shown->contentsRect().width()) {
            qWarning("%s shows \"%s\" (%d px) in %d px", qPrintable(shown->objectName()),
                qPrintable(shown->shownText()), width, shown->contentsRect().width());
            return QImage();
        }
    }
    const QWidget *time = top->findChild<QWidget *>(QStringLiteral("time"));
    if (!time
        || !VeltrinFbScreen::primary()->geometry().contains(QRect(time->mapTo(window, QPoint(0, 0)), time->size())))
        return QImage();
    const QRect partRect(part->mapTo(window, QPoint(0, 0)), part->size());
    return VeltrinFbScreen::primary()->image().copy(partRect.translated(window->windowHandle()->geometry().topLeft()));
}
