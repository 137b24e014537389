#pragma once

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
// bar's owner, patient and ID once it shows what the bar painted (not the
// clock, whose minute may turn between two pictures). Null, with a warning,
// where a label's shown text is wider than the label, where the bar's clock
// is off the screen, or where the screen did not catch up within timeoutMs,
// which only stops a hang.
inline QImage patientLineOnScreen(int timeoutMs)
{
    QWidget *window = MainWindow::Instance();
    TopBar *top = MainWindow::Instance()->getTopBar();
    const auto *owner = top->findChild<ElidedLabel *>(QStringLiteral("owner"));
    QWidget *line = owner ? owner->parentWidget() : nullptr;
    if (!line)
        return QImage();
    const QRect rect(line->mapTo(window, QPoint(0, 0)), line->size());
    if (!QTest::qWaitFor([&] { return pixelsNotShown(window, rect) == 0; }, timeoutMs))
        return QImage();
    for (const ElidedLabel *label : top->findChildren<ElidedLabel *>()) {
        const int shown = label->fontMetrics().horizontalAdvance(label->shownText());
        if (shown > label->contentsRect().width()) {
            qWarning("%s shows \"%s\" (%d px) in %d px", qPrintable(label->objectName()),
                qPrintable(label->shownText()), shown, label->contentsRect().width());
            return QImage();
        }
    }
    const QWidget *time = top->findChild<QWidget *>(QStringLiteral("time"));
    if (!time
        || !VeltrinFbScreen::primary()->geometry().contains(QRect(time->mapTo(window, QPoint(0, 0)), time->size())))
        return QImage();
    return VeltrinFbScreen::primary()->image().copy(rect.translated(window->windowHandle()->geometry().topLeft()));
}
