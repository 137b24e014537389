// The interface of the closed lid: the root menu's six tabs (what Super,
// Fullscreen and Distance send, Freq and Depth up and down), the cursor-key
// distance caliper, the scan settings with the image direction, and the cine
// dialog (measuring, the caliper table, a cine save that completes, fails,
// stalls or is cut short by the home key).
#include "FrontEndTest.h"
#include "ShortReplyWait.h"
#include "MainWindowStart.h"
#include "RequestLog.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "CaliperMenu.h"
#include "CaliperTableDialog.h"
#include "Ctl_MgrIf.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceFiles.h"
#include "DeviceRoot.h"
#include "DistanceDrawing.h"
#include "EnumField.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "KeyContainer.h"
#include "NavTabBar.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PopupDisplay.h"
#include "ProcessingDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SmallUiCineDialog.h"
#include "SmallUiDistanceMenu.h"
#include "SmallUiMenu.h"
#include "SmallUiScanDialog.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <optional>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
using Fault = sim::ControlManagerSim::SaveFault;

namespace {
VideoPane *pane()
{
    return VideoPane::Instance();
}

VideoPaneDrawing &host()
{
    return pane()->drawing;
}

const QStringList kTabs = {"Super", "Fullscreen", "Scan", "Distance", "Freq", "Depth"};
enum Tab { Super = 0, Fullscreen = 1, Scan = 2, Distance = 3, Freq = 4, Depth = 5 };

const QStringList kCineRows = {"Measure", "Table", "Clear All", "Save Cine", "Back"};
enum CineRow { MeasureRow = 0, TableRow = 1, ClearAllRow = 2, SaveCineRow = 3, BackRow = 4 };

int settingIdOf(const QByteArray &name)
{
    for (int id = 0; id < S::LAST_SETTING; ++id)
        if (name == S::settingName(id))
            return id;
    return -1;
}

const QString kSep = QStringLiteral(" | ");
const QString kKallesTag = QStringLiteral("982000123450041");
const QString kCleosTag = QStringLiteral("982000123450042");

// How long a save may stand still, and the shorter limit of the tests that
// wait for a stalled save to be given up.
const QByteArray kStallMs = "20000";
const QByteArray kShortStallMs = "1500";

// A corner of the pane the pointer starts from, well inside the image.
const QPoint kStart(200, 200);
} // namespace

class TestLidClosed : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;
    QPointer<SmallUiMenu> m_menu;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    // What reached the control manager since the last clearReceived(), in
    // order: view and source requests, cine saves and setting writes
    // ("NAME=value/format").
    QStringList requests()
    {
        m_unit.sync();
        using namespace RequestLog;
        // The marker pushes, and the keyboard light every key press keeps
        // on, are left out of the writes.
        return read(cm().received(),
            {{T::CTL_MSG_VIEW_MODE_SET, viewModeAndFull}, {T::CTL_MSG_SET_SOURCE, source},
                {T::CTL_MSG_CINELOOP_SAVE, fixed(QStringLiteral("save cine"))},
                {T::CTL_MSG_VIDEO_SAVE, fixed(QStringLiteral("save clip"))},
                {T::CFG_MSG_SET, writesExcept({S::FPGA_TEMPERATURE, S::KEYBOARD_BACKLIGHT})}});
    }

    QString trace() { return requests().join(kSep); }

    int polls()
    {
        m_unit.sync();
        int count = 0;
        for (const Ctl_Msg &message : cm().received())
            count += message.type == T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE;
        return count;
    }

    // Presses tab of the root menu as the keypad does: moved to, then Up.
    void pressTab(int tab)
    {
        QVERIFY(m_menu && m_menu->tabBar());
        m_menu->tabBar()->setCurrentIndex(tab);
        pressKey(Qt::Key_Up);
        drainDeletes();
    }

    // Opens the cine dialog as the freeze key does with the lid closed.
    SmallUiCineDialog *openCine()
    {
        // A closed dialog window may have taken the keyboard focus with it.
        if (!showActive(m_window))
            return nullptr;
        pressKey(KeyContainer::Key_Freeze);
        drainDeletes();
        return dynamic_cast<SmallUiCineDialog *>(bar()->ActiveHandler());
    }

    static QPushButton *cineButton(SmallUiCineDialog *dialog, int row)
    {
        auto *field = dynamic_cast<ButtonField *>(dialog->field(row));
        return field && field->buttons().size() == 1 ? field->buttons().constFirst() : nullptr;
    }

    void clickCine(SmallUiCineDialog *dialog, int row)
    {
        QPushButton *button = cineButton(dialog, row);
        QVERIFY(button);
        button->click();
        drainDeletes();
    }

    // The screen as the user sees it, the pane's drawings over the scan.
    QImage picture()
    {
        bar()->RefreshButtonNames();
        QCoreApplication::processEvents();
        QImage image = screenPicture(m_window);
        QPainter painter(&image);
        pane()->render(&painter, pane()->mapTo(m_window, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // The client drops a request for live scanning where it already shows;
    // live scanning on the left half first makes the next one count.
    void showLiveElsewhere()
    {
        Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_LEFT, QDM_SOURCE_LIVE, nullptr, false, true, true);
    }

    void movePointerTo(const QPoint &point) { QCursor::setPos(pane()->mapToGlobal(point)); }

    // The cine dialog's Measure, and one distance drawn with Select, the
    // arrows and Select.
    void measureOnCine(SmallUiCineDialog *dialog)
    {
        clickCine(dialog, MeasureRow);
        auto *menu = dynamic_cast<SmallUiDistanceMenu *>(bar()->ActiveHandler());
        QVERIFY(menu);
        QVERIFY(menu->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(menu->keyPress(Qt::Key_Right, 10));
        QVERIFY(menu->keyPress(KeyContainer::Key_Select, 1));
    }

    // Kalle's and cleo's rows, and kalle's exam started by his tag read.
    void kallesExamByHisTag()
    {
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        PatientDatabase::Recreate();
        PatientInsert kalle(QStringLiteral("kalle"), QStringLiteral("weber"), QStringLiteral("3001"),
            QStringLiteral("Canine"), QStringLiteral("05/02/19"), kKallesTag, QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("31"));
        QVERIFY2(!kalle.hasError(), qPrintable(kalle.error()));
        PatientInsert cleo(QStringLiteral("cleo"), QStringLiteral("schwarz"), QStringLiteral("3002"),
            QStringLiteral("Feline"), QStringLiteral("07/11/21"), kCleosTag, QStringLiteral("F"), QStringLiteral("Y"),
            QStringLiteral("4"));
        QVERIFY2(!cleo.hasError(), qPrintable(cleo.error()));
        MainWindow::Instance()->newRfidTag(kKallesTag);
        drainDeletes();
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("kalle"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Long enough for a real clip on a busy machine; the tests of a
        // stalled save shorten it.
        qputenv("VELTRIN_SAVE_STALL_MS", kStallMs);
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
        cm().setPushAfterSet(true);
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        // The lid closes: the soft keys give way to the tab rows.
        QVERIFY(m_unit.pushValue(S::LID_OPEN, "false"));
        QCOMPARE(bar()->mode(), ButtonBar::TAB_MODE);
    }

    void init()
    {
        // The freeze key toggles this setting: it starts from "not pressed".
        Settings::setValue(S::FREEZE_BUTTON, false);
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, true, true);
        Settings::setViewMode(QDM_VIEW_MODE_SINGLE, false, true);
        Settings::setScanningFreeze(0);
        QVERIFY(m_unit.pushChange(S::SCAN_MODE, "B"));
        QVERIFY(m_unit.pushChange(S::CFM, "0"));
        QVERIFY(m_unit.pushChange(S::M_MODE, "0"));
        QVERIFY(m_unit.pushChange(S::PWD, "0"));
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(showActive(m_window));
        // As the shell installs it when the lid closes.
        m_menu = new SmallUiMenu;
        QVERIFY(m_menu->Install(-1, true));
        movePointerTo(kStart);
        VeltrinApplication::clearAudio(AUDIO_KEY_CLICK);
        m_unit.clearReceived();
    }

    void cleanup()
    {
        qputenv("VELTRIN_SAVE_STALL_MS", kStallMs);
        cm().setHandler(T::CTL_MSG_CINELOOP_SAVE, nullptr);
        cm().setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, nullptr);
        cm().setCineloopSaveFault(Fault::None);
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        host().clearAllDrawings();
        cm().waitForSave();
        PatientDialog::ClearPatient();
    }

    // The six tabs stand in slots 0 to 5 on either row layout, so tab i
    // presses slot i; the menu has no Back and stays under what it opens.
    void sixTabsInTheirSlots()
    {
        NavTabBar *tabs = m_menu->tabBar();
        QVERIFY(tabs);
        QStringList shown;
        for (int i = 0; i < tabs->count(); ++i)
            shown << tabs->tabText(i);
        QCOMPARE(shown, kTabs);
        for (int slot = 0; slot < kTabs.size(); ++slot)
            QCOMPARE(slotOf(m_menu, kTabs.at(slot)), slot);
        QCOMPARE(slotOf(m_menu, QStringLiteral("Back")), -1);
        QVERIFY(m_menu->doNotDelete());
        for (int tab = 0; tab < kTabs.size(); ++tab) {
            tabs->setCurrentIndex(tab);
            QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR),
                QStringLiteral("smalluimenu-%1").arg(kTabs.at(tab).toLower())));
        }
    }

    // Up on Freq or Depth steps forward by the live step and wraps; Down
    // lowers by exactly one, clamped with the error beep, and is taken before
    // the tab row could close the menu with it.
    void freqAndDepthUpAndDown_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("beep");
        // Limits 0 to 4 with a live step of 2 for both.
        for (const auto &[tab, setting, name] : {std::tuple{int(Freq), int(S::FREQUENCY_INDEX), "freq"},
                 std::tuple{int(Depth), int(S::DEPTH_INDEX), "depth"}}) {
            const QByteArray n(name);
            QTest::newRow(n + ", down lowers by one") << tab << setting << int(Qt::Key_Down) << 3 << 2 << false;
            QTest::newRow(n + ", down at the lowest beeps") << tab << setting << int(Qt::Key_Down) << 0 << 0 << true;
            QTest::newRow(n + ", up by the live step") << tab << setting << int(Qt::Key_Up) << 1 << 3 << false;
            QTest::newRow(n + ", up at the highest wraps") << tab << setting << int(Qt::Key_Up) << 4 << 0 << false;
        }
    }
    void freqAndDepthUpAndDown()
    {
        QFETCH(int, tab);
        QFETCH(int, setting);
        QFETCH(int, key);
        QFETCH(int, start);
        QFETCH(int, expected);
        QFETCH(bool, beep);
        // A handler below, so that Down on the tab row would close the menu.
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        auto *below = new SoftKeyBar(true);
        QVERIFY(below->Install(-1, true));
        m_menu = new SmallUiMenu;
        QVERIFY(m_menu->Install(-1, true));
        QVERIFY(m_unit.pushLimits(setting, 0, 4, 2));
        QVERIFY(m_unit.pushChange(setting, QByteArray::number(start)));
        m_unit.clearReceived();

        m_menu->tabBar()->setCurrentIndex(tab);
        pressKey(key);
        drainDeletes();
        QCOMPARE(Settings::value(S::SettingId(setting)).toInt(), expected);
        QCOMPARE(m_unit.writtenValues(setting),
            expected == start ? QList<QByteArray>{} : QList<QByteArray>{QByteArray::number(expected)});
        QCOMPARE(m_unit.sounds().contains(AUDIO_ERROR), beep);
        QCOMPARE(bar()->ActiveHandler(), m_menu.data());
        QCOMPARE(bar()->handlerCount(), 2);
        // No value pop-up over the tab rows.
        QVERIFY(!m_menu->popupDisplay() || !m_menu->popupDisplay()->isVisible());
    }

    // With only the root menu on the stack, Down on the other tabs does
    // nothing.
    void downOnTheOtherTabsDoesNothing_data()
    {
        QTest::addColumn<int>("tab");
        for (int tab : {int(Super), int(Fullscreen), int(Scan), int(Distance)})
            QTest::newRow(qPrintable(kTabs.at(tab))) << tab;
    }
    void downOnTheOtherTabsDoesNothing()
    {
        QFETCH(int, tab);
        m_menu->tabBar()->setCurrentIndex(tab);
        m_unit.clearReceived();
        pressKey(Qt::Key_Down);
        drainDeletes();
        QCOMPARE(trace(), QString());
        QCOMPARE(bar()->ActiveHandler(), m_menu.data());
        QCOMPARE(bar()->handlerCount(), 1);
        QCOMPARE(m_menu->tabBar()->currentIndex(), tab);
    }

    // Super: drawings cleared, single view without full screen, live
    // scanning over the whole area, B mode staged and applied by the PWD
    // write, which is an ordinary write (dropped when unchanged) only when
    // nothing else was sent or changed; then unfrozen.
    void superReturnsToPlainLiveB_data()
    {
        QTest::addColumn<QByteArrayList>("state"); // SETTING=value pushes before the press
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("live B already") << QByteArrayList{} << QStringList{"live 2"};
        QTest::newRow("colour Doppler") << QByteArrayList{"SCAN_MODE=CD", "CFM=1"}
                                        << QStringList{"live 2", "SCAN_MODE=B/0", "CFM=0/0", "PWD=0/1"};
        QTest::newRow("B+M") << QByteArrayList{"SCAN_MODE=B+M", "M_MODE=1"}
                             << QStringList{"live 2", "SCAN_MODE=B/0", "M_MODE=0/0", "PWD=0/1"};
        QTest::newRow("dual view") << QByteArrayList{"VIEW_MODE=1"}
                                   << QStringList{"view 0 full 0", "live 2", "PWD=0/1"};
        QTest::newRow("frozen") << QByteArrayList{"SCANNING_FROZEN=1"}
                                << QStringList{"live 2", "SCANNING_FROZEN=0/2"};
    }
    void superReturnsToPlainLiveB()
    {
        QFETCH(QByteArrayList, state);
        QFETCH(QStringList, expected);
        for (const QByteArray &pair : std::as_const(state)) {
            const QByteArrayList parts = pair.split('=');
            const int id = settingIdOf(parts.at(0));
            QVERIFY2(id >= 0, parts.at(0).constData());
            QVERIFY(m_unit.pushChange(id, parts.at(1)));
        }
        host().beginDrawing<DistanceDrawing>(false);
        host().commitDrawing();
        QCOMPARE(host().userDrawings().size(), 1);
        showLiveElsewhere();
        m_unit.clearReceived();

        pressTab(Super);
        QCOMPARE(trace(), expected.join(kSep));
        QVERIFY(host().userDrawings().isEmpty());
        QCOMPARE(Settings::value(S::SCAN_MODE).toString(), QStringLiteral("B"));
        QCOMPARE(Settings::viewMode(), int(QDM_VIEW_MODE_SINGLE));
        QVERIFY(!Settings::ultrasoundFrozen());
    }

    // Fullscreen switches full screen on once; a second press sends nothing.
    void fullscreenOnlyEverSwitchesOn()
    {
        pressTab(Fullscreen);
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(Settings::fullscreen());
        pressTab(Fullscreen);
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(trace(), QStringLiteral("view 0 full 1"));
        QVERIFY(Settings::fullscreen());
    }

    // Distance freezes and opens the caliper from its tab, also right after
    // Fullscreen: full screen is left while the image is still live, so the
    // bar does not refuse the menu over a frozen image.
    void distanceFreezesAndOpensTheCaliper_data()
    {
        QTest::addColumn<bool>("fullscreen");
        QTest::newRow("single view") << false;
        QTest::newRow("after Fullscreen") << true;
    }
    void distanceFreezesAndOpensTheCaliper()
    {
        QFETCH(bool, fullscreen);
        if (fullscreen) {
            pressTab(Fullscreen);
            QVERIFY(awaitPushes(m_unit));
            QVERIFY(Settings::fullscreen());
        }
        m_unit.clearReceived();
        if (fullscreen) {
            // The tab rows are hidden in full screen; the function key
            // still presses the tab's key.
            bar()->functionKeyPressed(Qt::Key_F1 + Distance);
            drainDeletes();
        } else {
            pressTab(Distance);
        }
        auto *menu = dynamic_cast<SmallUiDistanceMenu *>(bar()->ActiveHandler());
        QVERIFY(menu);
        QCOMPARE(menu->getIndex(), int(Distance));
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(!Settings::fullscreen());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList());
        const QStringList expected =
            fullscreen ? QStringList{"view 0 full 0", "SCANNING_FROZEN=1/2"} : QStringList{"SCANNING_FROZEN=1/2"};
        QCOMPARE(trace(), expected.join(kSep));
        // "Back" alone gives no tab row; no soft key of it acts.
        QVERIFY(!menu->tabBar());
        QVERIFY(m_menu->tabBar());
        menu->ButtonClicked(Veltrin::SoftKeyCount() - 1);
        drainDeletes();
        QCOMPARE(bar()->ActiveHandler(), menu);
        // Once the distance is committed the arrows are the tab row's again.
        pressKey(KeyContainer::Key_Select);
        pressKey(Qt::Key_Right);
        pressKey(KeyContainer::Key_Select);
        drainDeletes();
        QCOMPARE(bar()->ActiveHandler(), m_menu.data());
        QCOMPARE(QApplication::focusWidget(), m_menu->tabBar());
        const int tab = m_menu->tabBar()->currentIndex();
        pressKey(Qt::Key_Right);
        QCOMPARE(m_menu->tabBar()->currentIndex(), tab + 1);
    }

    // Left and Up move the pointer by the step, Right and Down one further;
    // other keys are not the menu's.
    void arrowsMoveThePointer_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("step");
        QTest::addColumn<QPoint>("moved");
        QTest::newRow("left") << int(Qt::Key_Left) << 1 << QPoint(-1, 0);
        QTest::newRow("right") << int(Qt::Key_Right) << 1 << QPoint(2, 0);
        QTest::newRow("up") << int(Qt::Key_Up) << 1 << QPoint(0, -1);
        QTest::newRow("down") << int(Qt::Key_Down) << 1 << QPoint(0, 2);
        QTest::newRow("left, held") << int(Qt::Key_Left) << 4 << QPoint(-4, 0);
        QTest::newRow("down, held") << int(Qt::Key_Down) << 4 << QPoint(0, 5);
    }
    void arrowsMoveThePointer()
    {
        QFETCH(int, key);
        QFETCH(int, step);
        QFETCH(QPoint, moved);
        pressTab(Distance);
        auto *menu = dynamic_cast<SmallUiDistanceMenu *>(bar()->ActiveHandler());
        QVERIFY(menu);
        const QPoint start = QCursor::pos();
        QVERIFY(menu->keyPress(key, step));
        QCOMPARE(QCursor::pos(), start + moved);
        QVERIFY(!menu->keyPress(Qt::Key_PageUp, 1));
        QCOMPARE(QCursor::pos(), start + moved);
    }

    // Return begins a distance at the pointer, which follows the arrows; a
    // second Return commits it and closes the menu, and the distance stays.
    // Closed any other way first, the menu abandons it.
    void returnTwiceCommitsADistanceThatStays_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("closed before") << false;
    }
    void returnTwiceCommitsADistanceThatStays()
    {
        QFETCH(bool, commit);
        pressTab(Distance);
        QPointer<SmallUiDistanceMenu> menu = dynamic_cast<SmallUiDistanceMenu *>(bar()->ActiveHandler());
        QVERIFY(menu);
        pressKey(KeyContainer::Key_Select);
        QVERIFY(host().drawingInProgress());
        QCOMPARE(host().findDrawings<DistanceDrawing>().size(), 1);
        DistanceDrawing *distance = host().findDrawing<DistanceDrawing>();
        const QRect begun = distance->boundingRect();
        for (int i = 0; i < 20; ++i)
            pressKey(Qt::Key_Right);
        for (int i = 0; i < 10; ++i)
            pressKey(Qt::Key_Down);
        QTRY_VERIFY(distance->boundingRect().width() > begun.width() + 30);
        QVERIFY(distance->boundingRect().height() > begun.height() + 15);
        if (commit) {
            QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("smalluidistance-drawing")));
            pressKey(KeyContainer::Key_Select);
        } else {
            bar()->DeleteHandlers<SmallUiDistanceMenu>();
        }
        drainDeletes();
        QVERIFY(!menu);
        QCOMPARE(bar()->ActiveHandler(), m_menu.data());
        QVERIFY(!host().drawingInProgress());
        QCOMPARE(host().findDrawings<DistanceDrawing>().size(), commit ? 1 : 0);
        if (commit)
            QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("smalluidistance-committed")));
    }

    // Opening "Config" writes nothing: the direction and the line density
    // (held by the unit as a position) show what the unit holds; a density
    // the user chooses is written as its text.
    void openingConfigWritesNothing()
    {
        QVERIFY(m_unit.pushChange(S::SCAN_DIRECTION, "2"));
        QVERIFY(m_unit.pushChange(S::LINE_DENSITY_OPTIONS, "Low,Medium,High"));
        QVERIFY(m_unit.pushChange(S::LINE_DENSITY, "1"));
        m_unit.clearReceived();
        pressTab(Scan);
        auto *dialog = dynamic_cast<SmallUiScanDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Config"));
        QCOMPARE(dialog->getIndex(), int(Scan));
        auto *direction = dynamic_cast<EnumField *>(dialog->field(QStringLiteral("Scan Direction")));
        QVERIFY(direction);
        QCOMPARE(direction->options(), SmallUiScanDialog::directions());
        QCOMPARE(direction->value(), QStringLiteral("\u2198"));
        auto *density = dynamic_cast<EnumField *>(dialog->field(QStringLiteral("Line Density")));
        QVERIFY(density);
        QCOMPARE(density->value(), QStringLiteral("Medium"));
        QCoreApplication::processEvents();
        QCOMPARE(trace(), QString());
        QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("smalluiscandialog")));
        density->buttonGroup()->button(2)->click();
        QCOMPARE(trace(), QStringLiteral("LINE_DENSITY=High/2"));
    }

    // The chosen arrow writes its number, any other text 0.
    void chosenDirectionIsWritten_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("number");
        QTest::newRow("up left") << QStringLiteral("\u2196") << 2 << 0;
        QTest::newRow("up right") << QStringLiteral("\u2197") << 0 << 1;
        QTest::newRow("down right") << QStringLiteral("\u2198") << 0 << 2;
        QTest::newRow("down left") << QStringLiteral("\u2199") << 0 << 3;
        QTest::newRow("other text") << QStringLiteral("x") << 3 << 0;
    }
    void chosenDirectionIsWritten()
    {
        QFETCH(QString, choice);
        QFETCH(int, start);
        QFETCH(int, number);
        QVERIFY(m_unit.pushChange(S::SCAN_DIRECTION, QByteArray::number(start)));
        pressTab(Scan);
        auto *dialog = dynamic_cast<SmallUiScanDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        auto *direction = dynamic_cast<EnumField *>(dialog->field(QStringLiteral("Scan Direction")));
        QVERIFY(direction);
        m_unit.clearReceived();
        const int position = int(SmallUiScanDialog::directions().indexOf(choice));
        if (position >= 0)
            direction->buttonGroup()->button(position)->click();
        else
            dialog->directionChanged(choice);
        QCOMPARE(trace(), QStringLiteral("SCAN_DIRECTION=%1/2").arg(number));
    }

    // Freeze opens "Cineloop" with its five rows; Back brings live scanning
    // to the pane's focus, unfreezes and lets the freeze key's setting go.
    void cineDialogRowsAndBack()
    {
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Cineloop"));
        QStringList rows;
        for (int row = 0; row < dialog->fieldCount(); ++row) {
            QPushButton *button = cineButton(dialog, row);
            QVERIFY(button);
            rows << button->text();
        }
        QCOMPARE(rows, kCineRows);
        QVERIFY(Settings::ultrasoundFrozen());
        QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("smalluicinedialog")));

        showLiveElsewhere();
        m_unit.clearReceived();
        clickCine(dialog, BackRow);
        QVERIFY(!dialog);
        QCOMPARE(trace(), QStringLiteral("live 2 | SCANNING_FROZEN=0/2 | FREEZE_BUTTON=false/2"));
    }

    // Back leaves the freeze key's setting at "live" with the image: the next
    // press of the key freezes again.
    void freezeAfterTheCineDialogsBackFreezesAtOnce()
    {
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        clickCine(dialog, BackRow);
        QVERIFY(!dialog);
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());
        m_unit.clearReceived();
        QVERIFY(openCine());
        QVERIFY(Settings::ultrasoundFrozen());
    }

    // Scanning unfrozen by other than the freeze key or the dialog's Back:
    // no cine dialog stays over the live image, the freeze key's setting
    // says "live", and the next press freezes at once.
    void unfreezingElsewhereLeavesNoCineDialog_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("caliper key, twice") << "caliper";
        QTest::newRow("table, then Super") << "super";
    }
    void unfreezingElsewhereLeavesNoCineDialog()
    {
        QFETCH(QString, way);
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        if (way == QLatin1String("caliper")) {
            pressKey(KeyContainer::Key_Caliper);
            drainDeletes();
            QVERIFY(dynamic_cast<CaliperMenu *>(bar()->ActiveHandler()));
            pressKey(KeyContainer::Key_Caliper);
        } else {
            clickCine(dialog, TableRow);
            QVERIFY(bar()->DeleteHandlers<CaliperTableDialog>(true) == 1);
            QCOMPARE(bar()->ActiveHandler(), m_menu.data());
            QVERIFY(Settings::ultrasoundFrozen());
            // The table's window took the keyboard focus with it.
            QVERIFY(showActive(m_window));
            pressTab(0);
        }
        drainDeletes();
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(!dialog);
        QVERIFY(!bar()->AlreadyThere<SmallUiCineDialog>());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());
        QCOMPARE(bar()->ActiveHandler(), m_menu.data());

        m_unit.clearReceived();
        QVERIFY(openCine());
        QVERIFY(Settings::ultrasoundFrozen());
    }

    // With the lid closed a tag read is how one exam gives way to the next:
    // kalle's picture frozen with a distance on it goes live, the cine
    // dialog and the caliper over it go, and the root menu stays.
    void anExamEndingTakesTheFrozenPictureWithIt()
    {
        kallesExamByHisTag();
        if (QTest::currentTestFailed())
            return;
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        measureOnCine(dialog);
        if (QTest::currentTestFailed())
            return;
        clickCine(dialog, MeasureRow);
        QVERIFY(dynamic_cast<SmallUiDistanceMenu *>(bar()->ActiveHandler()));
        QCOMPARE(host().findDrawings<DistanceDrawing>().size(), 1);

        MainWindow::Instance()->newRfidTag(kCleosTag);
        drainDeletes();
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("cleo"));
        QVERIFY(!dialog);
        QVERIFY(!bar()->AlreadyThere<SmallUiDistanceMenu>());
        QCOMPARE(bar()->ActiveHandler(), m_menu.data());
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());
        QVERIFY(host().userDrawings().isEmpty());
    }

    // The caliper's table opened over kalle's frozen picture measured: cleo's
    // tag read takes it with the picture and its distance, and leaves the
    // root menu on live scanning.
    void anExamEndingTakesTheTableWithIt()
    {
        kallesExamByHisTag();
        if (QTest::currentTestFailed())
            return;
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        measureOnCine(dialog);
        if (QTest::currentTestFailed())
            return;
        drainDeletes();
        QVERIFY(dialog);
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(dialog.data()));
        clickCine(dialog, TableRow);
        QVERIFY(dynamic_cast<CaliperTableDialog *>(bar()->ActiveHandler()));

        MainWindow::Instance()->newRfidTag(kCleosTag);
        drainDeletes();
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("cleo"));
        QVERIFY(!bar()->AlreadyThere<CaliperTableDialog>());
        QCOMPARE(bar()->ActiveHandler(), m_menu.data());
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(host().userDrawings().isEmpty());
    }

    // "Table" replaces the dialog with the caliper table from its own
    // click: no cine dialog is left behind, and nothing is refused.
    void tableLeavesNoCineDialog()
    {
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        clickCine(dialog, TableRow);
        QVERIFY(dynamic_cast<CaliperTableDialog *>(bar()->ActiveHandler()));
        QVERIFY(!dialog);
        QVERIFY(!bar()->AlreadyThere<SmallUiCineDialog>());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList());
    }

    // "Measure" freezes and opens the caliper above the dialog with the cross
    // cursor; a committed distance returns to the dialog, whose "Clear All"
    // deletes it.
    void measureThenClearAll()
    {
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        m_unit.clearReceived();
        clickCine(dialog, MeasureRow);
        auto *menu = dynamic_cast<SmallUiDistanceMenu *>(bar()->ActiveHandler());
        QVERIFY(menu);
        QCOMPARE(bar()->Parent(menu), dialog.data());
        QCOMPARE(trace(), QStringLiteral("SCANNING_FROZEN=1/2"));
        QCOMPARE(pane()->cursor().shape(), Qt::CrossCursor);
        QVERIFY(menu->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(menu->keyPress(Qt::Key_Right, 10));
        QVERIFY(menu->keyPress(KeyContainer::Key_Select, 1));
        drainDeletes();
        QCOMPARE(bar()->ActiveHandler(), dialog.data());
        QCOMPARE(host().findDrawings<DistanceDrawing>().size(), 1);
        clickCine(dialog, ClearAllRow);
        QVERIFY(host().userDrawings().isEmpty());
        QVERIFY(dialog);
    }

    // A cine save shows its progress while the completion climbs, then the
    // save dialog stores the clip.
    void saveCineLeadsToSaveVideo()
    {
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        m_unit.clearReceived();
        clickCine(dialog, SaveCineRow);
        auto *progress = dynamic_cast<ProcessingDialog *>(bar()->ActiveHandler());
        QVERIFY(progress);
        QCOMPARE(progress->title(), QStringLiteral("Flushing cineloop to disk"));
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->AlreadyThere<ProcessingDialog>(), 20000);
        drainDeletes();
        QVERIFY2(messageTexts(QStringLiteral("ERROR!")).isEmpty(),
            qPrintable(messageTexts(QStringLiteral("ERROR!")).join(QLatin1Char('|'))));
        // The stand-in climbs as a unit does: several polls before 100.
        QVERIFY(polls() >= 100 / sim::SaveWriter::kClimbStep);
        // With the lid closed the save dialog stores the clip at once,
        // without showing itself.
        QTRY_VERIFY(requests().contains(QStringLiteral("save clip")));
        QCOMPARE(requests().filter(QStringLiteral("save ")), (QStringList{"save cine", "save clip"}));
        QVERIFY(dialog);
    }

    // A refused, unanswered, failing or stalled cine save is reported once
    // (error beep, "ERROR!" message), and no save dialog follows; the cine
    // dialog stays.
    void failedCineSaveIsReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("progress");
        QTest::newRow("refused") << QStringLiteral("refused") << false;
        QTest::newRow("unanswered") << QStringLiteral("unanswered") << false;
        QTest::newRow("failing poll") << QStringLiteral("poll") << true;
        QTest::newRow("stalled") << QStringLiteral("stalled") << true;
    }
    void failedCineSaveIsReported()
    {
        QFETCH(QString, fault);
        QFETCH(bool, progress);
        std::optional<ShortReplyWait> shortWait;
        if (fault == u"refused") {
            cm().setHandler(T::CTL_MSG_CINELOOP_SAVE, [](const Ctl_Msg &request) {
                Ctl_Msg reply = request;
                reply.status = CPF_OK;
                A::encode(A::CineloopSaved{CPF_INV_STATE, QByteArray()}, reply);
                return std::optional<Ctl_Msg>(reply);
            });
        } else if (fault == u"unanswered") {
            cm().setHandler(T::CTL_MSG_CINELOOP_SAVE, [](const Ctl_Msg &) { return std::optional<Ctl_Msg>(); });
            shortWait.emplace();
        } else if (fault == u"poll") {
            cm().setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, [](const Ctl_Msg &request) {
                Ctl_Msg reply = request;
                reply.status = CPF_FILE_ERROR;
                return std::optional<Ctl_Msg>(reply);
            });
        } else {
            qputenv("VELTRIN_SAVE_STALL_MS", kShortStallMs);
            cm().setCineloopSaveFault(Fault::Stall);
        }
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        VeltrinApplication::clearAudio(AUDIO_KEY_CLICK);
        m_unit.clearReceived();
        clickCine(dialog, SaveCineRow);
        QCOMPARE(bar()->AlreadyThere<ProcessingDialog>(), progress);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->AlreadyThere<ProcessingDialog>(), 10000);
        drainDeletes();
        QCoreApplication::processEvents();
        QCOMPARE(requests().filter(QStringLiteral("save ")), QStringList{"save cine"});
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")).size(), 1);
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        QVERIFY(!bar()->AlreadyThere<SaveFileDialog>());
        QVERIFY(dialog);
    }

    // The stack cleared (as by the home key), or the cine dialog closing,
    // during a save takes the progress with it; no save dialog opens then,
    // and nothing is reported.
    void interruptedCineSaveOpensNothing_data()
    {
        QTest::addColumn<bool>("homeKey");
        QTest::newRow("stack cleared") << true;
        QTest::newRow("cine dialog closed") << false;
    }
    void interruptedCineSaveOpensNothing()
    {
        QFETCH(bool, homeKey);
        qputenv("VELTRIN_SAVE_STALL_MS", kShortStallMs);
        cm().setCineloopSaveFault(Fault::Stall);
        QPointer<SmallUiCineDialog> dialog = openCine();
        QVERIFY(dialog);
        m_unit.clearReceived();
        clickCine(dialog, SaveCineRow);
        QPointer<ProcessingDialog> progress = dynamic_cast<ProcessingDialog *>(bar()->ActiveHandler());
        QVERIFY(progress);
        if (homeKey)
            bar()->DeleteAllMenuHandlers(); // what the home key does to the stack
        else
            bar()->DeleteHandlers<SmallUiCineDialog>(true);
        drainDeletes();
        QTRY_VERIFY(!progress);
        // Nothing is reported later: the polls that would find the stall
        // run on the progress dialog's timer, which went with it, and no
        // other progress dialog is left to poll.
        QVERIFY(bar()->FindAll<ProcessingDialog>().isEmpty());
        drainEvents();
        drainDeletes();
        QCOMPARE(requests().filter(QStringLiteral("save ")), QStringList{"save cine"});
        QVERIFY(!bar()->AlreadyThere<SaveFileDialog>());
        QVERIFY(!bar()->AlreadyThere<ProcessingDialog>());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")).join(QLatin1Char('|')), QString());
    }

    // Help finds a page for the root menu, the caliper and both dialogs.
    void everyPartHasItsHelpPage()
    {
        QString topic;
        QString anchor;
        QVERIFY(m_menu->helpPage(topic, anchor));
        QVERIFY2(HelpDialog::FileExists(topic), qPrintable(topic));
        pressTab(Scan);
        auto *scan = dynamic_cast<SmallUiScanDialog *>(bar()->ActiveHandler());
        QVERIFY(scan);
        QVERIFY(scan->helpPage(topic, anchor));
        QVERIFY2(HelpDialog::FileExists(topic), qPrintable(topic));
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        SmallUiCineDialog *cine = openCine();
        QVERIFY(cine);
        QVERIFY(cine->helpPage(topic, anchor));
        QVERIFY2(HelpDialog::FileExists(topic), qPrintable(topic));
        clickCine(cine, MeasureRow);
        auto *distance = dynamic_cast<SmallUiDistanceMenu *>(bar()->ActiveHandler());
        QVERIFY(distance);
        QVERIFY(distance->helpPage(topic, anchor));
        QVERIFY2(HelpDialog::FileExists(topic), qPrintable(topic));
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestLidClosed test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lidclosed.moc"
