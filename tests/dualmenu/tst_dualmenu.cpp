// The dual-view menu (what it asks of the control manager on opening, on
// closing and per key; the side it last switched to; the keys a probe and a
// voice memo bring) and the needle-guide menu.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "PictureChecks.h"
#include "RequestLog.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "DualMenu.h"
#include "GuideDrawing.h"
#include "GuideMenu.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "KeyContainer.h"
#include "LoadFileDialog.h"
#include "OemConfig.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

namespace {

VideoPane *pane()
{
    return VideoPane::Instance();
}

int slotAt(int row, int column)
{
    return column + row * Veltrin::SoftKeyColumns();
}

// Where the Memo key sits: below Side on two rows, second to last on one.
int memoSlot()
{
    return Veltrin::SoftKeyRows() > 1 ? slotAt(1, 0) : Veltrin::SoftKeyColumns() - 2;
}

// Presses soft key slot of the menu on top, as its function key does.
void press(int slot)
{
    bar()->functionKeyPressed(Qt::Key_F1 + slot);
    drainDeletes();
}

const QString kClip = QStringLiteral("/home/root/veltrin_data/Unassigned/loop.mp4");
} // namespace

class TestDualMenu : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    // What the dual view asked of the control manager since the last
    // clearReceived(): view modes, sources, focus and freeze states, in order.
    QStringList requests()
    {
        m_unit.sync();
        using namespace RequestLog;
        return read(cm().received(),
            {{T::CTL_MSG_VIEW_MODE_SET, viewMode}, {T::CTL_MSG_SET_SOURCE, source},
                {T::CTL_MSG_SET_FOCUS,
                    [](const Ctl_Msg &message) {
                        return QStringLiteral("focus %1").arg(A::decode<A::Focus>(message).location);
                    }},
                {T::CFG_MSG_SET, namedWrites({{S::SCANNING_FROZEN, QStringLiteral("frozen")}})}});
    }

    DualMenu *openDual()
    {
        auto *menu = new DualMenu;
        if (!menu->Install(-1, true)) {
            delete menu;
            return nullptr;
        }
        // A failed wait fails the test; the menu is open all the same.
        QTest::qVerify(awaitPushes(m_unit), "awaitPushes(m_unit)", "", __FILE__, __LINE__);
        return menu;
    }

    // Shows a stored clip on a half, as the review browser does.
    void showClip(Qdm_ScreenLocation_t location)
    {
        QVERIFY(QDir().mkpath(QFileInfo(DeviceRoot::path(kClip)).absolutePath()));
        QFile file(DeviceRoot::path(kClip));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("clip") == 4);
        file.close();
        QCOMPARE(
            Ctl_MgrIf::Instance()->setSource(location, QDM_SOURCE_FILE, kClip.toUtf8().constData(), true, false, true),
            0);
        Settings::setScanningFreeze(3);
        QVERIFY(awaitPushes(m_unit));
    }

    // The screen with the image area's drawings (the live-half bar, the
    // guide) over the stand-in scan.
    QImage picture() { return screenWithImageArea(m_window); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
        // The unit tells of every change, as the device does.
        cm().setPushAfterSet(true);
    }

    void init()
    {
        Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, true, true);
        Settings::setViewMode(QDM_VIEW_MODE_SINGLE, false, true);
        Settings::setScanningFreeze(0);
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(pane()->focusLocation(), QDM_SCREEN_LOCATION_WHOLE);
        m_unit.clearReceived();
    }

    void cleanup()
    {
        // The freeze key's setting back at "live" (the window unfreezes and
        // closes the cine menu a test may have left).
        Settings::setValue(S::FREEZE_BUTTON, false);
        cm().setHandler(T::CTL_MSG_HAS_AUDIO_TAG, nullptr);
        bar()->DeleteHandlers<LoadFileDialog>();
        bar()->DeleteHandlers<DualMenu>();
        bar()->DeleteHandlers<GuideMenu>();
        drainDeletes();
    }

    void openingSplitsTheViewWithLiveOnTheLeft_data()
    {
        QTest::addColumn<QByteArray>("frozen");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("scanning") << QByteArray("0") << QStringList{"view 1", "live 0"};
        QTest::newRow("frozen") << QByteArray("1") << QStringList{"view 1", "live 0", "frozen 0"};
    }
    void openingSplitsTheViewWithLiveOnTheLeft()
    {
        QFETCH(QByteArray, frozen);
        QFETCH(QStringList, expected);
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, frozen));
        m_unit.clearReceived();
        QVERIFY(openDual());
        QCOMPARE(requests(), expected);
        QCOMPARE(Settings::viewMode(), int(QDM_VIEW_MODE_DUAL));
        // The live image entered the dual view: the pane marks the left half.
        QCOMPARE(pane()->focusLocation(), QDM_SCREEN_LOCATION_LEFT);
    }

    // Back, or the stack cleared, returns to single-view live scanning.
    void closingReturnsToSingleLiveView_data()
    {
        QTest::addColumn<QByteArray>("frozen");
        QTest::addColumn<bool>("backKey");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Back, scanning") << QByteArray("0") << true << QStringList{"view 0", "live 2"};
        QTest::newRow("Back, file shown") << QByteArray("3") << true << QStringList{"view 0", "live 2", "frozen 0"};
        QTest::newRow("stack cleared, frozen")
            << QByteArray("1") << false << QStringList{"view 0", "live 2", "frozen 0"};
    }
    void closingReturnsToSingleLiveView()
    {
        QFETCH(QByteArray, frozen);
        QFETCH(bool, backKey);
        QFETCH(QStringList, expected);
        QPointer<DualMenu> menu = openDual();
        QVERIFY(menu);
        press(0); // to the right half, away from where it opened
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, frozen));
        m_unit.clearReceived();
        if (backKey)
            press(Veltrin::SoftKeyCount() - 1);
        else
            bar()->DeleteHandlers<DualMenu>();
        drainDeletes();
        QVERIFY(!menu);
        QCOMPARE(requests(), expected);
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(Settings::viewMode(), int(QDM_VIEW_MODE_SINGLE));
        QCOMPARE(pane()->focusLocation(), QDM_SCREEN_LOCATION_WHOLE);
    }

    // The freeze key froze the live half; Live, or leaving the dual view,
    // brings live scanning back without that key: its setting follows the
    // image, so that its next press freezes at once.
    void unfreezingKeepsTheFreezeKeyInStep_data()
    {
        QTest::addColumn<bool>("backKey");
        QTest::newRow("Live") << false;
        QTest::newRow("Back") << true;
    }
    void unfreezingKeepsTheFreezeKeyInStep()
    {
        QFETCH(bool, backKey);
        QPointer<DualMenu> menu = openDual();
        QVERIFY(menu);
        // What the freeze key does: it toggles the setting the window follows.
        Settings::setValue(S::FREEZE_BUTTON, true);
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(Settings::ultrasoundFrozen());
        press(backKey ? Veltrin::SoftKeyCount() - 1 : 1);
        QCOMPARE(bool(menu), !backKey);
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());

        Settings::setValue(S::FREEZE_BUTTON, !Settings::value(S::FREEZE_BUTTON).toBool());
        QVERIFY(Settings::ultrasoundFrozen());
    }

    // The freeze key froze the live half; Side takes the focus and live
    // scanning to the other half, the Doppler key leaves the dual view for
    // live colour Doppler, or Back, with the focus moved onto a clip beside
    // the frozen half, leaves it for live scanning over the whole area. The
    // unit reports where live scanning shows only after each request (after
    // Back the last report still has live scanning on the half out of focus),
    // yet the freeze key's setting follows the live image at once: the next
    // Freeze freezes.
    void liveElsewhereKeepsTheFreezeKeyInStep_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("clipInFocus");
        const int back = Qt::Key_F1 + Veltrin::SoftKeyCount() - 1;
        QTest::newRow("Side") << int(Qt::Key_F1) << int(QDM_VIEW_MODE_DUAL) << false;
        QTest::newRow("Doppler key") << int(KeyContainer::Key_Doppler) << int(QDM_VIEW_MODE_SINGLE) << false;
        QTest::newRow("Back, the focus on a clip") << back << int(QDM_VIEW_MODE_SINGLE) << true;
    }
    void liveElsewhereKeepsTheFreezeKeyInStep()
    {
        QFETCH(int, key);
        QFETCH(int, view);
        QFETCH(bool, clipInFocus);
        QVERIFY(m_unit.pushLimits(S::CFM, 0, 1, 1));
        QVERIFY(openDual());
        if (clipInFocus) {
            // Side: live scanning on the right half; a clip on the left.
            pressKey(Qt::Key_F1);
            QVERIFY(awaitPushes(m_unit));
            showClip(QDM_SCREEN_LOCATION_LEFT);
        }
        pressKey(KeyContainer::Key_Freeze);
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(Settings::ultrasoundFrozen());
        QVERIFY(Settings::value(S::FREEZE_BUTTON).toBool());
        if (clipInFocus) {
            // Side again: the focus onto the clip; scanning stays frozen.
            pressKey(Qt::Key_F1);
            QVERIFY(awaitPushes(m_unit));
            QCOMPARE(pane()->focusLocation(), QDM_SCREEN_LOCATION_LEFT);
            QCOMPARE(Settings::value(S::ULTRASOUND_SCREEN_LOCATION).toInt(), int(QDM_SCREEN_LOCATION_RIGHT));
            QVERIFY(Settings::ultrasoundFrozen());
            QVERIFY(Settings::value(S::FREEZE_BUTTON).toBool());
        }

        pressKey(key);
        drainDeletes();
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(Settings::viewMode(), view);
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());

        m_unit.clearReceived();
        pressKey(KeyContainer::Key_Freeze);
        QCOMPARE(requests(), QStringList{"frozen 2"});
        QVERIFY(Settings::ultrasoundFrozen());
        pressKey(KeyContainer::Key_Freeze);
        QVERIFY(!Settings::ultrasoundFrozen());
        // Back to live B mode with the home menu.
        pressKey(KeyContainer::Key_Super);
        drainDeletes();
        QVERIFY(awaitPushes(m_unit));
    }

    // Each press moves the focus and live scanning to the other half.
    void sideMovesFocusAndLiveScanning_data()
    {
        QTest::addColumn<QByteArray>("frozen");
        QTest::addColumn<QStringList>("toRight");
        QTest::addColumn<QStringList>("toLeft");
        QTest::newRow("scanning") << QByteArray("0") << QStringList{"focus 1", "live 1"}
                                  << QStringList{"focus 0", "live 0"};
        QTest::newRow("frozen") << QByteArray("1") << QStringList{"focus 1", "live 1", "frozen 0"}
                                << QStringList{"focus 0", "live 0"};
    }
    void sideMovesFocusAndLiveScanning()
    {
        QFETCH(QByteArray, frozen);
        QFETCH(QStringList, toRight);
        QFETCH(QStringList, toLeft);
        QVERIFY(openDual());
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, frozen));
        m_unit.clearReceived();
        press(0);
        QCOMPARE(requests(), toRight);
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(pane()->focusLocation(), QDM_SCREEN_LOCATION_RIGHT);
        QCOMPARE(cm().value(S::ULTRASOUND_SCREEN_LOCATION), QByteArray("1"));
        m_unit.clearReceived();
        press(0);
        QCOMPARE(requests(), toLeft);
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(pane()->focusLocation(), QDM_SCREEN_LOCATION_LEFT);
        QCOMPARE(cm().value(S::ULTRASOUND_SCREEN_LOCATION), QByteArray("0"));
    }

    // A switch to the half the last one went to (the focus having been
    // moved back meanwhile), or with the focus on neither half, freezes
    // instead of starting live scanning.
    void sideWithoutANewTargetFreezes_data()
    {
        QTest::addColumn<int>("focusBefore");
        QTest::addColumn<int>("focusAfter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("back to the last side")
            << int(QDM_SCREEN_LOCATION_LEFT) << int(QDM_SCREEN_LOCATION_RIGHT) << QStringList{"focus 1", "frozen 1"};
        QTest::newRow("neither half") << int(QDM_SCREEN_LOCATION_WHOLE) << int(QDM_SCREEN_LOCATION_WHOLE)
                                      << QStringList{"focus 2", "frozen 1"};
    }
    void sideWithoutANewTargetFreezes()
    {
        QFETCH(int, focusBefore);
        QFETCH(int, focusAfter);
        QFETCH(QStringList, expected);
        QVERIFY(openDual());
        press(0); // the last switch went to the right
        QVERIFY(awaitPushes(m_unit));
        pane()->setFocusLocation(Qdm_ScreenLocation_t(focusBefore));
        m_unit.clearReceived();
        press(0);
        QCOMPARE(requests(), expected);
        QCOMPARE(int(pane()->focusLocation()), focusAfter);
    }

    // A stored clip on the right half stays frozen on it when the focus
    // comes; live scanning returns with the focus to the left.
    void clipOnTheRightHalf()
    {
        QVERIFY(openDual());
        press(0);
        showClip(QDM_SCREEN_LOCATION_RIGHT);
        QCOMPARE(m_window->videoPaneStatus(), 3);
        m_unit.clearReceived();
        press(0);
        QCOMPARE(requests(), (QStringList{"focus 0", "live 0", "frozen 0"}));
        QVERIFY(awaitPushes(m_unit));
        // The clip plays on where it was.
        QCOMPARE(m_window->videoPaneStatus(), 3);
        m_unit.clearReceived();
        press(0);
        QCOMPARE(requests(), (QStringList{"focus 1", "frozen 3"}));
        QCOMPARE(pane()->focusLocation(), QDM_SCREEN_LOCATION_RIGHT);
    }

    // Live brings scanning back to the focused half, even over a file.
    void liveBringsScanningBackToTheFocusedHalf()
    {
        QVERIFY(openDual());
        press(0);
        showClip(QDM_SCREEN_LOCATION_RIGHT);
        m_unit.clearReceived();
        press(1);
        QCOMPARE(requests(), (QStringList{"live 1", "frozen 0"}));
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(m_window->videoPaneStatus(), 0);
        QCOMPARE(cm().value(S::ULTRASOUND_SCREEN_LOCATION), QByteArray("1"));
    }

    // Review opens the browser for the focused half, above the menu.
    void reviewBrowsesForTheFocusedHalf()
    {
        QPointer<DualMenu> menu = openDual();
        QVERIFY(menu);
        press(0);
        press(2);
        auto *browser = dynamic_cast<LoadFileDialog *>(bar()->ActiveHandler());
        QVERIFY(browser);
        QCOMPARE(browser->location(), QDM_SCREEN_LOCATION_RIGHT);
        QVERIFY(menu);
        bar()->DeleteHandlers<LoadFileDialog>();
        drainDeletes();
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(menu.data()));
    }

    // The Memo key is named and enabled only while the focused half's file
    // has a voice memo; its press plays the memo without a key click.
    void memoOnlyWithAnAudioTag_data()
    {
        QTest::addColumn<int>("tagged"); // the half whose file has a memo, -1: none
        QTest::addColumn<bool>("shown");
        QTest::newRow("focused half") << int(QDM_SCREEN_LOCATION_LEFT) << true;
        QTest::newRow("other half") << int(QDM_SCREEN_LOCATION_RIGHT) << false;
        QTest::newRow("none") << -1 << false;
    }
    void memoOnlyWithAnAudioTag()
    {
        QFETCH(int, tagged);
        QFETCH(bool, shown);
        cm().setHandler(T::CTL_MSG_HAS_AUDIO_TAG, [tagged](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            const int location = A::decode<A::Tag>(request).location;
            A::encode(A::Tag{location == tagged, location}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
        DualMenu *menu = openDual();
        QVERIFY(menu);
        QCOMPARE(menu->getButtonName(memoSlot()), shown ? QStringLiteral("Memo") : QString());
        QCOMPARE(menu->isButtonEnabled(memoSlot()), shown);

        m_unit.clearReceived();
        VeltrinApplication::clearAudio(AUDIO_KEY_CLICK);
        press(memoSlot());
        m_unit.sync();
        QList<int> played;
        for (const Ctl_Msg &message : cm().received())
            if (message.type == T::CTL_MSG_PLAY_AUDIO_TAG)
                played << A::decode<A::Tag>(message).location;
        QCOMPARE(played, shown ? QList<int>{QDM_SCREEN_LOCATION_LEFT} : QList<int>{});
        QCOMPARE(VeltrinApplication::audio(), shown ? AUDIO_INVALID : AUDIO_KEY_CLICK);
    }

    void dualMenuPicture()
    {
        cm().setHandler(T::CTL_MSG_HAS_AUDIO_TAG, [](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            A::encode(A::Tag{true, A::decode<A::Tag>(request).location}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
        QVERIFY(openDual());
        press(0);
        bar()->RefreshButtonNames();
        QCoreApplication::processEvents();
        const QImage shown = picture();
        // The dual view's keys, and the live-location bar in the OEM colour
        // under the half that has the focus, none under the other.
        QCOMPARE(Picture::softKeysWithText(shown), Picture::softKeysLabelled(bar()->ActiveHandler()));
        VideoPane *pane = VideoPane::Instance();
        const int half = pane->width() / 2;
        const bool right = pane->focusLocation() == QDM_SCREEN_LOCATION_RIGHT;
        const QRect focused(right ? half : 0, pane->height() - 5, half, 3);
        const QRect other(right ? 0 : half, pane->height() - 5, half, 3);
        const QColor oem = OemConfig::Instance()->getOemColor();
        QVERIFY(Picture::pixelsOf(shown, Picture::placeOf(pane, focused), oem) >= half * 3 * 9 / 10);
        QCOMPARE(Picture::pixelsOf(shown, Picture::placeOf(pane, other), oem), 0);
        QVERIFY(savePicture(shown, QStringLiteral(SCREENS_DIR), QStringLiteral("dualmenu")));
    }

    // The guide menu hands the guide the pointer and keys; "On" stays,
    // "Off" switches it off and closes; closing by any road gives the guide
    // back.
    void guideMenuHandsTheGuideOverAndBack_data()
    {
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<QList<QByteArray>>("written");
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("Off") << "Off" << QList<QByteArray>{"On", "Off"} << false;
        QTest::newRow("Back") << "Back" << QList<QByteArray>{"On"} << true;
    }
    void guideMenuHandsTheGuideOverAndBack()
    {
        QFETCH(QString, closeBy);
        QFETCH(QList<QByteArray>, written);
        QFETCH(bool, shownAfter);
        QVERIFY(m_unit.pushValue(S::NEEDLE_GUIDE, "Off"));
        auto *guide = pane()->drawing.findDrawing<GuideDrawing>();
        QVERIFY(guide);
        QVERIFY(!guide->visible());
        QPointer<GuideMenu> menu = new GuideMenu;
        QVERIFY(menu->Install(-1, true));
        QVERIFY(guide->selectable());
        QVERIFY(guide->visible());
        QVERIFY(guide->stealMousePointer());
        QCOMPARE(pane()->drawing.selectedDrawing(), static_cast<Drawing *>(guide));

        // "On" then "Off" fill the first column on two rows.
        const int offSlot = Veltrin::SoftKeyRows() > 1 ? slotAt(1, 0) : 1;
        QCOMPARE(menu->getButtonName(0), QStringLiteral("On"));
        QCOMPARE(menu->getButtonName(offSlot), QStringLiteral("Off"));
        m_unit.clearReceived();
        press(0);
        QVERIFY(menu);
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(menu.data()));

        if (!shownAfter) {
            QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("guidemenu")));
        }
        press(closeBy == QLatin1String("Off") ? offSlot : Veltrin::SoftKeyCount() - 1);
        drainDeletes();
        QVERIFY(!menu);
        QCOMPARE(m_unit.writtenValues(S::NEEDLE_GUIDE), written);
        QVERIFY(!guide->selectable());
        QVERIFY(!guide->stealMousePointer());
        QVERIFY(pane()->drawing.selectedDrawing() != static_cast<Drawing *>(guide));
        // The guide stays shown while it is switched on.
        QCOMPARE(guide->visible(), shownAfter);
        QVERIFY(m_unit.pushValue(S::NEEDLE_GUIDE, "Off"));
    }

    // The help key opens each menu's own page.
    void helpKeyOpensTheMenusPage()
    {
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        QString topic;
        QString anchor;
        QPointer<DualMenu> dual = openDual();
        QVERIFY(dual);
        QVERIFY(dual->helpPage(topic, anchor));
        QVERIFY2(HelpDialog::FileExists(topic), qPrintable(topic));
        QVERIFY(anchor.isEmpty());
        QPointer<GuideMenu> guide = new GuideMenu;
        QVERIFY(guide->Install(-1, true));
        QVERIFY(guide->helpPage(topic, anchor));
        QVERIFY2(HelpDialog::FileExists(topic), qPrintable(topic));
        QVERIFY(topic != QLatin1String("DualMenu"));
    }

    // Without a probe there is nothing to scan: no Live key, Review moves up.
    // ("No Probe" last: its banner's timer must not find a probe again.)
    void liveOnlyWithAProbe_data()
    {
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<bool>("live");
        QTest::newRow("probe") << QByteArray("C5-2") << true;
        QTest::newRow("probe error") << QByteArray("Probe Err") << false;
        QTest::newRow("no probe") << QByteArray("No Probe") << false;
    }
    void liveOnlyWithAProbe()
    {
        QFETCH(QByteArray, probe);
        QFETCH(bool, live);
        QVERIFY(m_unit.pushValue(S::PROBE_TYPE, probe));
        DualMenu *menu = openDual();
        QVERIFY(menu);
        QStringList expected(Veltrin::SoftKeyCount());
        expected[0] = QStringLiteral("Side");
        if (live)
            expected[1] = QStringLiteral("Live");
        expected[live ? 2 : 1] = QStringLiteral("Review");
        expected[Veltrin::SoftKeyCount() - 1] = QStringLiteral("Back");
        QStringList names;
        for (int slot = 0; slot < menu->count(); ++slot)
            names << menu->getButtonName(slot);
        QCOMPARE(names, expected);
        QVERIFY(!menu->isButtonEnabled(memoSlot()));
    }
};

QTEST_MAIN(TestDualMenu)
#include "tst_dualmenu.moc"
