// The sheep session dialog's deletes on the front end's own screen at the
// model's size, with keys as the keypad delivers them: "Delete Session" and
// "Delete All" are reached with the arrows whether a stored session is
// picked or not, each asks "Are you sure!" first and deletes on Yes only,
// and the dialog's rows keep their places on the screen after a delete.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "ScreenPixels.h"

#include "ButtonBar.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "Settings.h"
#include "SheepWorkflow.h"
#include "SheepWorkflowDialog.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QtPlugin>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

// Only stops a hang: the screen is redrawn from the event loop, which a
// loaded machine runs late.
constexpr int kScreenWaitMs = 20000;

const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kPatients = kData + QStringLiteral("/Patients");
const QString kNorth = kPatients + QStringLiteral("/NORTH/2019Mar05_14.30/Sheep.csv");
const QString kSouth = kPatients + QStringLiteral("/SOUTH/2019Mar06_09.00/Sheep.csv");
// An image saved in the south flock's session: its folder stays.
const QString kSouthImage = kPatients + QStringLiteral("/SOUTH/2019Mar06_09.00/ewe_0001.jpg");
const QString kAreYouSure = QStringLiteral("Are you sure!");

bool writeDevice(const QString &devicePath, const QByteArray &bytes)
{
    const QString host = DeviceRoot::path(devicePath);
    QDir().mkpath(QFileInfo(host).path());
    QFile file(host);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool existsOnDevice(const QString &devicePath)
{
    return QFileInfo::exists(DeviceRoot::path(devicePath));
}

QByteArray sheepFile(const QString &start, const QString &session, const QByteArray &counts)
{
    return QStringLiteral("ZOL Sheep Workflow Results\nVet Clinic,%1,%2\n\n").arg(start, session).toUtf8()
        + "Empty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total\n" + counts + "\n";
}

QString focusedText()
{
    auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
    return button ? button->text() : QStringLiteral("(not a button)");
}

// Where the rows below the preview lie on the screen: the buttons by their
// texts.
QMap<QString, QRect> lowerRows(SheepWorkflowDialog *dialog)
{
    QMap<QString, QRect> places;
    for (QPushButton *button : dialog->dialogWindow()->findChildren<QPushButton *>()) {
        if (button->text() != QLatin1String("New") && button->text() != QLatin1String("Save"))
            places.insert(button->text(), QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    }
    return places;
}

// The room between the sessions' list and the delete buttons below it, and
// between the New button and the list above it.
int roomBelowSessions(SheepWorkflowDialog *dialog)
{
    QWidget *list = static_cast<ComboBoxField *>(dialog->field(QStringLiteral("Sessions")))->comboBox();
    const QMap<QString, QRect> rows = lowerRows(dialog);
    return rows.value(QStringLiteral("Delete All")).top() - list->mapToGlobal(QPoint(0, list->height())).y();
}
int roomAboveSessions(SheepWorkflowDialog *dialog)
{
    QWidget *list = static_cast<ComboBoxField *>(dialog->field(QStringLiteral("Sessions")))->comboBox();
    QPushButton *newButton = nullptr;
    for (QPushButton *button : dialog->dialogWindow()->findChildren<QPushButton *>())
        newButton = button->text() == QLatin1String("New") ? button : newButton;
    return list->mapToGlobal(QPoint(0, 0)).y() - newButton->mapToGlobal(QPoint(0, newButton->height())).y();
}

// A window's pixels within its rounded, translucent edge.
QRect inside(QWidget *window)
{
    return window->rect().adjusted(8, 8, -8, -8);
}
} // namespace

class TestSheepScreen : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    bool push(S::SettingId id, const QByteArray &value)
    {
        return m_unit.pushValue(id, value + "-") && m_unit.pushValue(id, value);
    }

    // The Patient key opens the dialog; its window on the screen as it
    // painted it.
    SheepWorkflowDialog *openDialog()
    {
        keypadKey(KeyContainer::Key_Patient);
        auto *dialog = dynamic_cast<SheepWorkflowDialog *>(bar()->ActiveHandler());
        if (dialog
            && !QTest::qWaitFor(
                [&] { return pixelsNotShown(dialog->dialogWindow(), inside(dialog->dialogWindow())) == 0; },
                kScreenWaitMs))
            return nullptr;
        return dialog;
    }

    // The question on the screen, pictured as name once its window is shown
    // whole within the screen.
    void pictureOfQuestion(const QString &name)
    {
        MessageDialog *question = bar()->Find<MessageDialog>();
        QVERIFY(question);
        MyDialog *window = question->dialogWindow();
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShown(window, inside(window)), 0, kScreenWaitMs);
        const QRect screen(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
        QVERIFY(screen.contains(window->windowHandle()->geometry()));
        // The soft keys as the bar painted them, its last change of texts
        // among them.
        drainEvents();
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShownOf(bar()), 0, kScreenWaitMs);
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QVERIFY(QDir().mkpath(DeviceRoot::path(kData + QStringLiteral("/Unassigned"))));
        QVERIFY(startMainWindow());
    }

    void init()
    {
        QDir(DeviceRoot::path(kPatients)).removeRecursively();
        QVERIFY(push(S::FULLSCREEN, "0"));
        QVERIFY(push(S::CARCASS_SCAN_SESSION, ""));
        QVERIFY(push(S::PATIENT_DIRECTORY, ""));
        QVERIFY(switchWorkflow(m_unit, "Sheep"));
        QVERIFY(writeDevice(kNorth, sheepFile("2019Mar05_14.30", "NORTH", "1,5,3,0,0,0,0,0,0,0,0,11,9")));
        QVERIFY(writeDevice(kSouth, sheepFile("2019Mar06_09.00", "SOUTH", "0,2,0,0,0,0,0,0,0,0,0,2,2")));
        QVERIFY(writeDevice(kSouthImage, "jpeg"));
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        QVERIFY(switchWorkflow(m_unit, ""));
        auto *home = new HomeMenu;
        if (!home->Install(-1, false))
            home->deleteLater();
        drainEvents();
    }

    // Down to the sessions' list, Right to the first stored session or
    // none, Down and Right to "Delete All", Select: the question; No keeps
    // every file, Yes deletes them all and the folders they leave empty.
    void deleteAllAsksFirst_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::newRow("a stored session picked") << true;
        QTest::newRow("no session picked") << false;
    }
    void deleteAllAsksFirst()
    {
        QFETCH(bool, picked);
        SheepWorkflowDialog *dialog = openDialog();
        QVERIFY(dialog);
        keypadKey(Qt::Key_Down); // New, Save
        keypadKey(Qt::Key_Down); // Sessions
        LeftRightComboBox *sessions =
            static_cast<ComboBoxField *>(dialog->field(QStringLiteral("Sessions")))->comboBox();
        QCOMPARE(QApplication::focusWidget(), sessions);
        if (picked) {
            keypadKey(Qt::Key_Right);
            QCOMPARE(sessions->currentIndex(), 1);
        }
        keypadKey(Qt::Key_Down); // Delete Session, Delete All
        if (picked) {
            QCOMPARE(focusedText(), QStringLiteral("Delete Session"));
            keypadKey(Qt::Key_Right);
        }
        QCOMPARE(focusedText(), QStringLiteral("Delete All"));
        const QMap<QString, QRect> before = lowerRows(dialog);

        keypadKey(KeyContainer::Key_Select);
        QCOMPARE(messageTexts(kAreYouSure), QStringList{QStringLiteral("Really delete *all* sheep sessions?")});
        QVERIFY(existsOnDevice(kNorth) && existsOnDevice(kSouth));
        pictureOfQuestion(QStringLiteral("sheep-delete-all-question-%1").arg(picked ? "picked" : "none"));
        keypadKey(Qt::Key_F2); // No
        QVERIFY(messageTexts(kAreYouSure).isEmpty());
        QVERIFY(existsOnDevice(kNorth) && existsOnDevice(kSouth));
        QCOMPARE(focusedText(), QStringLiteral("Delete All"));

        keypadKey(KeyContainer::Key_Select);
        QCOMPARE(messageTexts(kAreYouSure).size(), 1);
        keypadKey(Qt::Key_F1); // Yes
        QVERIFY(messageTexts(kAreYouSure).isEmpty());
        QVERIFY(!existsOnDevice(kNorth));
        QVERIFY(!existsOnDevice(kSouth));
        QVERIFY(!existsOnDevice(kPatients + QStringLiteral("/NORTH")));
        QVERIFY(existsOnDevice(kSouthImage));
        QCOMPARE(sessions->count(), 1);
        QCOMPARE(bar()->ActiveHandler(), dialog);
        // The rows where they were, on the screen as the dialog painted them.
        QTRY_COMPARE_WITH_TIMEOUT(
            pixelsNotShown(dialog->dialogWindow(), inside(dialog->dialogWindow())), 0, kScreenWaitMs);
        QCOMPARE(lowerRows(dialog), before);
        // No preview left, and no room kept for it.
        QVERIFY2(roomBelowSessions(dialog) <= roomAboveSessions(dialog) + 2,
            qPrintable(QStringLiteral("%1 pixels below the list, %2 above")
                           .arg(roomBelowSessions(dialog))
                           .arg(roomAboveSessions(dialog))));
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR),
            QStringLiteral("sheep-deleted-all-%1").arg(picked ? "picked" : "none")));
    }

    // Down, Right to a stored session, Down to "Delete Session", Select: the
    // question names it; No keeps it, Yes deletes it alone.
    void deleteSessionAsksFirst()
    {
        SheepWorkflowDialog *dialog = openDialog();
        QVERIFY(dialog);
        keypadKey(Qt::Key_Down);
        keypadKey(Qt::Key_Down);
        LeftRightComboBox *sessions =
            static_cast<ComboBoxField *>(dialog->field(QStringLiteral("Sessions")))->comboBox();
        keypadKey(Qt::Key_Right);
        const QString picked = sessions->itemData(sessions->currentIndex()).toString();
        const QString other = picked == kNorth ? kSouth : kNorth;
        QVERIFY(picked == kNorth || picked == kSouth);
        const QString shown = sessions->currentText();
        keypadKey(Qt::Key_Down);
        QCOMPARE(focusedText(), QStringLiteral("Delete Session"));
        const QMap<QString, QRect> before = lowerRows(dialog);

        keypadKey(KeyContainer::Key_Select);
        QCOMPARE(messageTexts(kAreYouSure), QStringList{QStringLiteral("Really delete session '%1'?").arg(shown)});
        pictureOfQuestion(QStringLiteral("sheep-delete-session-question"));
        keypadKey(Qt::Key_F2); // No
        QVERIFY(existsOnDevice(picked));
        QCOMPARE(sessions->findData(picked), 1);

        keypadKey(KeyContainer::Key_Select);
        keypadKey(Qt::Key_F1); // Yes
        QVERIFY(!existsOnDevice(picked));
        QVERIFY(existsOnDevice(other));
        QCOMPARE(sessions->findData(picked), -1);
        QCOMPARE(sessions->count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(
            pixelsNotShown(dialog->dialogWindow(), inside(dialog->dialogWindow())), 0, kScreenWaitMs);
        QCOMPARE(lowerRows(dialog), before);
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestSheepScreen, VeltrinApplication)

#include "tst_sheepscreen.moc"
