// The main window in this process: the screen built by the first START, what
// the window tells the control manager then, and the window's questions
// about what the image area shows. The system manager's mailbox, the
// power-off and the signals are tested on the built front end (tests/e2e).

#include "FrontEndTest.h"

#include "ButtonBar.h"
#include "ClinicDrawing.h"
#include "GuideDrawing.h"
#include "HomeMenu.h"
#include "LumoSideBar.h"
#include "OemConfig.h"
#include "ProbeDrawing.h"
#include "ProcessingDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SideBar.h"
#include "TopBar.h"
#include "TrainingScreen.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "WelcomeDialog.h"
#include "ZoomDrawing.h"
#include "mainwindow.h"

#include <QBoxLayout>
#include <QTest>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

// Lists the direct widgets in layout order. An item that holds a nested layout or a spacer gives
// null from widget() and is left out.
QList<QWidget *> widgetsOf(QLayout *layout)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *widget = layout->itemAt(i)->widget())
            widgets << widget;
    }
    return widgets;
}
} // namespace

// The slots run in the order they are declared, on the one window that initTestCase() starts. The
// checks of what START built and sent therefore come before the tests that change the view or the
// handler stack, and a new test that does either belongs after them.
class TestMainWindow : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

    // Sets a setting as the control manager would push it.
    void setSetting(S::SettingId id, const QByteArray &value)
    {
        // The push arrives through the event loop, so the next line waits for the value to show
        // up. A failed wait returns from this helper alone: the test that called it runs on and
        // has the failure recorded against it.
        m_unit.controlManager().setValue(id, value, true);
        QTRY_COMPARE(Settings::value(id).toString(), QString::fromLatin1(value));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The simulated control manager has to be up, and the first-run setting in place, before
        // the window starts: firstRunWelcomeOverTheHomeMenu() expects the dialog that this START
        // puts up.
        QVERIFY(m_unit.start());
        // A unit on its first run.
        m_unit.controlManager().setValue(S::SYSTEM_INITIALIZED, "false");
        m_window = MainWindow::Instance();
        QVERIFY(m_window->start());
    }

    void screenLayout()
    {
        // The column holds the top bar at 0, the image row at 1 and the button bar at 2.
        auto *column = qobject_cast<QBoxLayout *>(m_window->centralWidget()->layout());
        QVERIFY(column);
        QCOMPARE(column->count(), 3);
        auto *top = qobject_cast<TopBar *>(column->itemAt(0)->widget());
        QVERIFY(top);
        QCOMPARE(m_window->getTopBar(), top);
        QCOMPARE(top->maximumHeight(), Veltrin::getTopBorderHeight());
        QCOMPARE(column->itemAt(2)->widget(), ButtonBar::Instance());
        QCOMPARE(ButtonBar::Instance()->maximumHeight(), Veltrin::getBottomMenuBarHeight());

        // The middle item is a nested layout, not a widget, hence layout() here and widget() for
        // its neighbours.
        auto *row = column->itemAt(1)->layout();
        QVERIFY(row);
        // Left to right: the video pane, the Lumo side bar where the OEM configuration has one,
        // then the side bar. The list has two or three entries accordingly, and the comparison
        // checks the order too.
        QList<QWidget *> expected{VideoPane::Instance()};
        if (OemConfig::Instance()->hasLumoSideBar())
            expected << LumoSideBar::Instance(nullptr);
        expected << SideBar::Instance(nullptr);
        QCOMPARE(widgetsOf(row), expected);
        QCOMPARE(SideBar::Instance(nullptr)->maximumWidth(), 80);
        if (OemConfig::Instance()->hasLumoSideBar())
            QCOMPARE(LumoSideBar::Instance(nullptr)->maximumWidth(), 144);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quendal Veltrin"));
    }

    void firstRunWelcomeOverTheHomeMenu()
    {
        ButtonBar *bar = ButtonBar::Instance();
        // The count excludes any further handler; the parent lookup below then proves that the
        // welcome dialog lies directly on the home menu.
        QCOMPARE(bar->handlerCount(), 2);
        QVERIFY(dynamic_cast<WelcomeDialog *>(bar->ActiveHandler()));
        QVERIFY(dynamic_cast<HomeMenu *>(bar->Parent(bar->ActiveHandler())));
    }

    void persistentDrawingsInOrder()
    {
        const QList<Drawing *> &drawings = VideoPane::Instance()->drawing.persistentDrawings();
        QCOMPARE(drawings.size(), 4);
        QVERIFY(qobject_cast<GuideDrawing *>(drawings.at(0)));
        QVERIFY(qobject_cast<ZoomDrawing *>(drawings.at(1)));
        QVERIFY(qobject_cast<ProbeDrawing *>(drawings.at(2)));
        QVERIFY(qobject_cast<ClinicDrawing *>(drawings.at(3)));
        // The guide is not selectable and the others are hidden: none is
        // selected.
        QCOMPARE(VideoPane::Instance()->drawing.selectedDrawing(), nullptr);
    }

    void liveSingleViewOnTheWholeImageArea()
    {
        // Nothing clears the record of received messages in this class, so it still reaches back
        // to START. Exactly one source message may be in it, which is why this test has to run
        // before the view is changed.
        QList<Ctl_Msg> sources;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type == T::CTL_MSG_SET_SOURCE)
                sources << message;
        }
        QCOMPARE(sources.size(), 1);
        const Ctl_Args::Source live = Ctl_Args::decode<Ctl_Args::Source>(sources.first());
        QCOMPARE(live.source, int(QDM_SOURCE_LIVE));
        QCOMPARE(live.location, int(QDM_SCREEN_LOCATION_WHOLE));
        QCOMPARE(Settings::value(S::FREEZE_BUTTON).toInt(), 0);
    }

    void startBuildsTheScreenOnce()
    {
        // A second start() reports false and must leave both the handler stack and the central
        // widget as they were; a rebuilt screen would show up as a different widget pointer.
        const int handlers = ButtonBar::Instance()->handlerCount();
        QWidget *central = m_window->centralWidget();
        QVERIFY(!m_window->start());
        QCOMPARE(ButtonBar::Instance()->handlerCount(), handlers);
        QCOMPARE(m_window->centralWidget(), central);
    }

    // The status is 0 without a clip, 1 for a clip in the single view, and 2 or 3 for a clip in
    // the left or right half. Scanning is true just in the rows whose ultrasound location is 2,
    // the location that has the focus: with the clip on the right (1) and the live image at 2, the
    // result is status 3 and true.
    void whatTheImageAreaShows_data()
    {
        QTest::addColumn<QByteArray>("viewMode");
        QTest::addColumn<QByteArray>("videoLocation");
        QTest::addColumn<QByteArray>("ultrasoundLocation");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("scanning");
        QTest::newRow("single, live") << QByteArray("0") << QByteArray("3") << QByteArray("2") << 0 << true;
        QTest::newRow("single, clip") << QByteArray("0") << QByteArray("2") << QByteArray("3") << 1 << false;
        QTest::newRow("dual, clip left") << QByteArray("1") << QByteArray("0") << QByteArray("1") << 2 << false;
        QTest::newRow("dual, clip right, live in focus")
            << QByteArray("1") << QByteArray("1") << QByteArray("2") << 3 << true;
        QTest::newRow("dual, no clip") << QByteArray("1") << QByteArray("2") << QByteArray("0") << 0 << false;
    }

    // The video pane's focus is the whole area (2) throughout.
    void whatTheImageAreaShows()
    {
        QFETCH(QByteArray, viewMode);
        QFETCH(QByteArray, videoLocation);
        QFETCH(QByteArray, ultrasoundLocation);
        QFETCH(int, status);
        QFETCH(bool, scanning);
        // The focus is set after the three settings, because a push that brings the live image
        // into the dual view would move it again.
        setSetting(S::VIEW_MODE, viewMode);
        setSetting(S::VIDEO_SCREEN_LOCATION, videoLocation);
        setSetting(S::ULTRASOUND_SCREEN_LOCATION, ultrasoundLocation);
        // The pane moves its focus to the left half when the live image
        // enters the dual view; here it is held on the whole area.
        VideoPane::Instance()->setFocusLocation(QDM_SCREEN_LOCATION_WHOLE);
        QCOMPARE(m_window->videoPaneStatus(), status);
        QCOMPARE(m_window->scanningVisibleAndFocused(), scanning);
    }

    void saveKeyOpensTheSaveDialogOnce()
    {
        ButtonBar *bar = ButtonBar::Instance();
        setSetting(S::VIDEO_SCREEN_LOCATION, "2");
        auto *training = new TrainingScreen;
        QVERIFY(training->Install(-1, false));
        // Counted with the training screen already installed, so an unchanged count means that the
        // save key added nothing on top of it.
        const int handlers = bar->handlerCount();
        m_window->handleSave(); // the training clips play: no saving
        QCOMPARE(bar->handlerCount(), handlers);
        delete training;

        // The same call as above, now without the training screen, opens the dialog.
        m_window->handleSave();
        QVERIFY(dynamic_cast<SaveFileDialog *>(bar->ActiveHandler()));
        const int withDialog = bar->handlerCount();
        // The open dialog saves (its progress follows); no second dialog.
        m_window->handleSave();
        // The second key press adds one handler, the progress dialog, and leaves the single save
        // dialog below it.
        QCOMPARE(bar->FindAll<SaveFileDialog>().size(), 1);
        QCOMPARE(bar->FindAll<ProcessingDialog>().size(), 1);
        QCOMPARE(bar->handlerCount(), withDialog + 1);
        // Taken down from the top: the progress dialog first, then the save dialog under it.
        bar->DeleteHandlers<ProcessingDialog>();
        bar->DeleteHandlers<SaveFileDialog>();
    }
};

// Written out instead of QTEST_MAIN, because the window needs the program's own application class.
// The application is created before the test object, whose members include the unit, and so
// outlives it.
int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
