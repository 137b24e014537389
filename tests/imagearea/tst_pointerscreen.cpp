// The pointer on the front end's own screen (not offscreen) under the whole
// main window, with the keys as the keypad window delivers them: whatever
// gives the pointer back after a measurement (the pane's window, which a
// modal progress blocks while an image is saved, or a dialog that comes over
// it), the screen shows it only until the idle time is over, as after a
// move; and the next caliper shows its cross at once.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "ScreenSettle.h"

#include "ButtonBar.h"
#include "Ctl_MsgLayouts.h"
#include "CaliperMenu.h"
#include "DeviceRoot.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "ProcessingDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "VeltrinApplication.h"
#include "VeltrinCursor.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtPlugin>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;
using K = KeyContainer;
using T = Ctl_MsgTypes;

// Only stop a hang: the idle time is two seconds, and the screen is redrawn
// from the event loop, which a loaded machine runs late; the stand-in writes
// and flushes a saved image before the save's progress ends.
constexpr int kScreenWaitMs = 20000;
constexpr int kSaveWaitMs = 60000;

VeltrinCursor *pointer()
{
    return VeltrinFbScreen::primary()->pointer();
}

// The pane's idle timer, which hides the pointer when it ends.
QTimer *idleTimer()
{
    return VideoPane::Instance()->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// What the screen shows of the pointer once it has caught up, as text.
QString shown()
{
    if (!settleScreen())
        return QStringLiteral("(the screen never caught up)");
    return pointer()->isShown() ? QStringLiteral("shape %1").arg(int(pointer()->shownShape()))
                                : QStringLiteral("nothing");
}
} // namespace

class TestPointerScreen : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    // The idle time that runs now has ended (the pointer moved last, or
    // was last given a shape): what shows from then on stays.
    static bool idleTimeOver()
    {
        QTimer *idle = idleTimer();
        return idle && QTest::qWaitFor([idle] { return !idle->isActive(); }, kScreenWaitMs);
    }

    // Caliper, a distance drawn with the arrows and committed: the caliper
    // menu's cross stays where the distance ended.
    void measure()
    {
        keypadKey(K::Key_Caliper);
        QVERIFY(bar()->AlreadyThere<CaliperMenu>());
        keypadKey(K::Key_Select);
        for (int i = 0; i < 20; ++i) {
            keypadKey(Qt::Key_Right);
            keypadKey(Qt::Key_Down);
        }
        keypadKey(K::Key_Select);
        QCOMPARE(shown(), QStringLiteral("shape %1").arg(int(Qt::CrossCursor)));
        QVERIFY(idleTimeOver());
        QCOMPARE(shown(), QStringLiteral("shape %1").arg(int(Qt::CrossCursor)));
    }

    // The image saved with the save dialog's Save key, its progress run to
    // its end.
    void save()
    {
        keypadKey(K::Key_Save);
        QVERIFY(bar()->AlreadyThere<SaveFileDialog>());
        keypadKey(Qt::Key_F6); // Save, in the same slot on both layouts
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->AlreadyThere<SaveFileDialog>() && !bar()->AlreadyThere<ProcessingDialog>(),
            kSaveWaitMs);
        m_unit.controlManager().waitForSave();
        QCOMPARE(m_unit.controlManager().lastSaveResult(), CPF_OK);
    }

    // The pointer is off the screen, or the pane's idle timer runs and takes
    // it off when it ends.
    static void goesWhenIdle()
    {
        const QString now = shown();
        if (now == QLatin1String("nothing"))
            return;
        QTimer *idle = idleTimer();
        QVERIFY(idle);
        QVERIFY2(idle->isActive(), qPrintable(QStringLiteral("the screen shows the pointer (%1) and no idle time "
                                                             "runs that would take it off")
                                                  .arg(now)));
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("nothing"), kScreenWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir() + QStringLiteral("/Unassigned"))));
        PatientDatabase::Instance();
        QVERIFY(startMainWindow());
    }

    void init()
    {
        QVERIFY(m_unit.pushChange(S::SCANNING_FROZEN, "0"));
        QVERIFY(m_unit.pushChange(S::QUICK_STORE, "Off"));
        QVERIFY(m_unit.pushChange(S::QUICK_MEASURE, "Dist"));
        // The pointer in the middle of the image, where a caliper starts.
        QCursor::setPos(VideoPane::Instance()->mapToGlobal(VideoPane::Instance()->rect().center()));
        QVERIFY(settleScreen());
    }

    void cleanup()
    {
        m_unit.controlManager().waitForSave();
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        VideoPane::Instance()->drawing.clearAllDrawings();
        (new HomeMenu)->Install(-1, false);
        drainDeletes();
    }

    // A distance measured and the image saved: the save takes the pointer
    // off for its picture, and its progress blocks the window under the
    // pointer. The vet touches the pointer while the progress shows (held up
    // here until the idle time is over): the screen shows it in the arrow of
    // the blocked window, a shape the pane did not set. It goes when the idle
    // time is over all the same, and nothing of it stays once the save ends.
    void thePointerGoesWhenIdleAfterAMeasurementIsSaved()
    {
        measure();
        if (QTest::currentTestFailed())
            return;
        sim::ControlManagerSim &cm = m_unit.controlManager();
        cm.setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, [](const Ctl_Msg &request) -> std::optional<Ctl_Msg> {
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            Ctl_Args::encode(Ctl_Args::SaveProgress{50}, reply);
            return reply;
        });
        auto answerAgain = qScopeGuard([&cm] { cm.setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, {}); });
        keypadKey(K::Key_Save);
        QVERIFY(bar()->AlreadyThere<SaveFileDialog>());
        keypadKey(Qt::Key_F6); // Save, in the same slot on both layouts
        QTRY_VERIFY_WITH_TIMEOUT(bar()->AlreadyThere<ProcessingDialog>(), kSaveWaitMs);
        QCOMPARE(shown(), QStringLiteral("nothing"));

        QCursor::setPos(VideoPane::Instance()->mapToGlobal(VideoPane::Instance()->rect().center() + QPoint(40, 30)));
        QCOMPARE(shown(), QStringLiteral("shape %1").arg(int(Qt::ArrowCursor)));
        QVERIFY(idleTimeOver());
        QCOMPARE(shown(), QStringLiteral("nothing"));
        QVERIFY(bar()->AlreadyThere<ProcessingDialog>());

        // The save ends: nothing of the pointer comes back.
        cm.setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, {});
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->AlreadyThere<SaveFileDialog>() && !bar()->AlreadyThere<ProcessingDialog>(),
            kSaveWaitMs);
        cm.waitForSave();
        QCOMPARE(cm.lastSaveResult(), CPF_OK);
        goesWhenIdle();
    }

    // After the save the next distance begins under the caliper's cross, at
    // once, not under the arrow of the window the progress had blocked.
    void theNextCaliperShowsItsCrossAfterASave()
    {
        measure();
        if (!QTest::currentTestFailed())
            save();
        if (QTest::currentTestFailed())
            return;
        keypadKey(K::Key_Select);
        QCOMPARE(shown(), QStringLiteral("shape %1").arg(int(Qt::CrossCursor)));
    }

    // A dialog that comes over the pointer (the patient search, over the whole
    // image) shows it in the dialog's shape, the arrow; it goes when idle
    // like any other, while the caliper's cross under the dialog stays the
    // pane's.
    void thePointerOverADialogGoesWhenIdle()
    {
        measure();
        if (QTest::currentTestFailed())
            return;
        keypadKey(K::Key_Patient);
        QVERIFY(bar()->AlreadyThere<PatientDialog>());
        goesWhenIdle();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(VideoPane::Instance()->cursor().shape(), Qt::CrossCursor);
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestPointerScreen, VeltrinApplication)

#include "tst_pointerscreen.moc"
