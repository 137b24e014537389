// The main window's key dispatcher and device-key actions, in this process on
// the offscreen platform against the control-manager stand-in playing a
// scanning unit. Keys are pressed through the focus window, as the keypad
// delivers them (soft-key bar first, then the dispatcher); where only the
// dispatcher's answer matters, it is called directly.

#include "Catchup.h"
#include "DeviceFiles.h"
#include "FrontEndTest.h"
#include "RecordingMenu.h"

#include "AnnotateMenu.h"
#include "AviFreezeMenu.h"
#include "BMModeMenu.h"
#include "ButtonBar.h"
#include "CaliperMenu.h"
#include "CineMenu.h"
#include "ColorDopplerMenu.h"
#include "DevelopmentMenu.h"
#include "DeviceRoot.h"
#include "GuideMenu.h"
#include "HelpDialog.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "KeyModes.h"
#include "LoadFileDialog.h"
#include "LumoSideBar.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "PatientDialog.h"
#include "ProcessingDialog.h"
#include "SaveFileDialog.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "SideBar.h"
#include "SmallUiMenu.h"
#include "SoftKeyBar.h"
#include "StdoutCapture.h"
#include "SuperMenu.h"
#include "TGCDialog.h"
#include "TextBrowserField.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "ZoomDrawing.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>

#include <atomic>
#include <memory>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;
using K = KeyContainer;
namespace A = Ctl_Args;

template <class H>
bool onTop()
{
    return dynamic_cast<H *>(bar()->ActiveHandler()) != nullptr;
}

// The text of the message on top; empty when none is.
QString messageOnTop()
{
    auto *message = dynamic_cast<MessageDialog *>(bar()->ActiveHandler());
    return message && message->field(0) ? message->field(0)->label() : QString();
}
} // namespace

// A menu of this test that answers yes to one of the questions the
// dispatcher asks the handler on top, named by the virtual's name, and the
// default to every other.
class DeclaringMenu : public SoftKeyBar
{
public:
    explicit DeclaringMenu(const QString &yes) : SoftKeyBar(false), m_yes(yes) { }

    bool takesDepthKeys() const override { return says(u"takesDepthKeys"); }
    bool takesUpDownKeys() const override { return says(u"takesUpDownKeys"); }
    bool takesCaliperKey() const override { return says(u"takesCaliperKey"); }
    bool refusesPatientDialog() const override { return says(u"refusesPatientDialog"); }
    bool isScanHome() const override { return says(u"isScanHome"); }
    bool acceptsHiddenSequences() const override { return says(u"acceptsHiddenSequences"); }
    bool helpPage(QString &topic, QString &anchor) const override
    {
        topic = QStringLiteral("Declared");
        anchor.clear();
        return says(u"helpPage");
    }

private:
    bool says(QStringView question) const { return m_yes == question; }

    QString m_yes;
};

namespace {
QString helpShown()
{
    HelpDialog *help = bar()->Find<HelpDialog>();
    TextBrowserField *browser = help ? help->browser() : nullptr;
    return browser ? browser->textBrowser()->toPlainText() : QString();
}
} // namespace

class TestKeyDispatcher : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    void push(S::SettingId id, const QByteArray &value)
    {
        cm().setValue(id, value, true);
        QVERIFY(awaitPushes(m_unit));
    }

    // The dispatcher's answer to one key press, with the sound it asked for.
    bool dispatch(int key, int step = 1, QWidget *receiver = nullptr, const QString &text = QString())
    {
        VeltrinApplication::clearAudio(AUDIO_KEY_CLICK);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        return m_window->HandleKeyPresses(receiver, &event, step);
    }

    bool beeped() const { return VeltrinApplication::audio() == AUDIO_ERROR; }

    QList<QByteArray> written(S::SettingId id) { return m_unit.writtenValues(id); }

    // The apply formats of the writes of id, in order.
    QList<int> formatsOf(S::SettingId id)
    {
        m_unit.sync();
        QList<int> formats;
        for (const Ctl_Msg &message : cm().received()) {
            if (message.type != T::CFG_MSG_SET)
                continue;
            if (const A::SettingWrite write = A::decode<A::SettingWrite>(message); write.id == id)
                formats << write.format;
        }
        return formats;
    }

    QList<Ctl_Msg> sent(int kind)
    {
        m_unit.sync();
        QList<Ctl_Msg> messages;
        for (const Ctl_Msg &message : cm().received()) {
            if (message.type == kind)
                messages << message;
        }
        return messages;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        cm().setValue(S::TX_FOCUS, "500");
        Settings::value(S::FPGA_TEMPERATURE);
        m_window = MainWindow::Instance();

        // Before START no key does anything.
        QVERIFY(!dispatch(K::Key_Freeze));
        QVERIFY(!dispatch(Qt::Key_CapsLock));
        QVERIFY(!m_window->keyIsCaps());
        QCOMPARE(m_unit.writesOf(S::FREEZE_BUTTON), 0);

        QVERIFY(m_window->start());
        QVERIFY(showActive(m_window));
    }

    // Live single-view B mode with the home menu on top, lid open.
    void init()
    {
        bar()->DeleteAllMenuHandlers();
        bar()->setMode(ButtonBar::BUTTON_MODE);
        (new HomeMenu)->Install(-1, false);
        drainDeletes();
        SideBar::Instance(nullptr)->setPlayMode(SideBar::LIVE);
        for (const auto &[id, value] : std::initializer_list<std::pair<S::SettingId, QByteArray>>{
                 {S::SCANNING_FROZEN, "0"},
                 {S::VIDEO_FROZEN, "0"},
                 {S::FULLSCREEN, "0"},
                 {S::VIEW_MODE, "0"},
                 {S::ULTRASOUND_SCREEN_LOCATION, "2"},
                 {S::VIDEO_SCREEN_LOCATION, "3"},
                 {S::SCAN_MODE, "B"},
                 {S::FREEZE_BUTTON, "false"},
                 {S::AUTO, "true"},
                 {S::GAIN, "27"},
                 {S::DEPTH_INDEX, "3"},
                 {S::TX_FOCUS, "500"},
                 {S::BLUETOOTH_REMOTE_TYPE, ""},
             })
            cm().setValue(id, value, true);
        QVERIFY(awaitPushes(m_unit));
        if (ZoomDrawing *zoom = VideoPane::Instance()->drawing.findDrawing<ZoomDrawing>(); zoom && zoom->visible())
            zoom->disable(false);
        QVERIFY(showActive(m_window));
        m_unit.clearReceived();
    }

    void freezeKeyFreezesAndUnfreezesLiveScanning()
    {
        pressKey(K::Key_Freeze);
        QVERIFY(Settings::value(S::FREEZE_BUTTON).toBool());
        QCOMPARE(written(S::SCANNING_FROZEN), QList<QByteArray>{"2"});
        QVERIFY(onTop<CineMenu>());

        // The unit echoes the setting back: still one cine menu.
        push(S::FREEZE_BUTTON, "true");
        QCOMPARE(bar()->FindAll<CineMenu>().size(), 1);

        pressKey(K::Key_Freeze);
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());
        QCOMPARE(written(S::SCANNING_FROZEN), (QList<QByteArray>{"2", "0"}));
        QVERIFY(!bar()->AlreadyThere<CineMenu>());
        QVERIFY(onTop<HomeMenu>());
    }

    // However the cine menu goes, scanning is live again and the freeze key's
    // setting says so: the next press freezes at once.
    void leavingTheCineMenuKeepsTheFreezeKeyInStep_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("its back key") << "back";
        QTest::newRow("taken off the stack") << "stack";
    }
    void leavingTheCineMenuKeepsTheFreezeKeyInStep()
    {
        QFETCH(QString, way);
        pressKey(K::Key_Freeze);
        auto *cine = dynamic_cast<CineMenu *>(bar()->ActiveHandler());
        QVERIFY(cine);
        if (way == QLatin1String("back")) {
            const int back = slotOf(cine, QStringLiteral("Back"));
            QVERIFY(back >= 0);
            pressKey(Qt::Key_F1 + back);
        } else {
            bar()->DeleteHandlers<CineMenu>();
        }
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<CineMenu>());
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());

        pressKey(K::Key_Freeze);
        QCOMPARE(written(S::SCANNING_FROZEN), (QList<QByteArray>{"2", "0", "2"}));
        QVERIFY(onTop<CineMenu>());
    }

    // Scanning unfrozen by another key than the freeze key, with the cine
    // menu under what that key worked on: the cine menu goes with the
    // frozen image, the freeze key's setting says "live", and the next press
    // freezes at once.
    void unfreezingElsewhereLetsTheCineMenuGo_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("caliper key, twice") << "caliper";
        QTest::newRow("annotate key, caliper key twice") << "annotate";
        QTest::newRow("review key, browser closed") << "review";
    }
    void unfreezingElsewhereLetsTheCineMenuGo()
    {
        QFETCH(QString, way);
        pressKey(K::Key_Freeze);
        QVERIFY(onTop<CineMenu>());
        if (way == QLatin1String("review")) {
            pressKey(K::Key_Review);
            QVERIFY(onTop<LoadFileDialog>());
        } else {
            if (way == QLatin1String("annotate")) {
                pressKey(K::Key_Annotate);
                QVERIFY(onTop<AnnotateMenu>());
            }
            // Opens the caliper menu, or brings it back over the annotations.
            pressKey(K::Key_Caliper);
            QVERIFY(onTop<CaliperMenu>());
            QVERIFY(Settings::ultrasoundFrozen());
            pressKey(K::Key_Caliper);
        }
        drainDeletes();
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(!bar()->AlreadyThere<CineMenu>());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());
        bar()->DeleteHandlers<LoadFileDialog>(true);
        drainDeletes();
        QVERIFY(onTop<HomeMenu>());
        // A closed browser may have taken the keyboard focus with it.
        QVERIFY(showActive(m_window));

        m_unit.clearReceived();
        pressKey(K::Key_Freeze);
        QCOMPARE(written(S::SCANNING_FROZEN), QList<QByteArray>{"2"});
        QVERIFY(onTop<CineMenu>());
    }

    // The zoom box has the image while it is shown: a Freeze meanwhile is
    // turned down with the error beep and changes nothing, not even the
    // freeze key's setting, so that once the box is gone (closed by the key
    // again, or zoomed into with Select twice) the first Freeze freezes.
    void freezeRefusedOverTheZoomBoxChangesNothing_data()
    {
        QTest::addColumn<bool>("zoomInto");
        QTest::newRow("box closed") << false;
        QTest::newRow("box zoomed into") << true;
    }
    void freezeRefusedOverTheZoomBoxChangesNothing()
    {
        QFETCH(bool, zoomInto);
        ZoomDrawing *zoom = VideoPane::Instance()->drawing.findDrawing<ZoomDrawing>();
        QVERIFY(zoom);
        pressKey(K::Key_Zoom, QStringLiteral("'"));
        QVERIFY(zoom->visible());

        pressKey(K::Key_Freeze);
        const userAudioSounds sound = VeltrinApplication::audio();
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(m_unit.writesOf(S::FREEZE_BUTTON), 0);
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(zoom->visible());
        QVERIFY(onTop<HomeMenu>());
        QCOMPARE(sound, AUDIO_ERROR);

        if (zoomInto) {
            pressKey(K::Key_Select);
            pressKey(K::Key_Select);
            QVERIFY(zoom->currentlyZoomed());
        } else {
            pressKey(K::Key_Zoom, QStringLiteral("'"));
        }
        QVERIFY(!zoom->visible());
        pressKey(K::Key_Freeze);
        QCOMPARE(written(S::SCANNING_FROZEN), QList<QByteArray>{"2"});
        QVERIFY(onTop<CineMenu>());

        pressKey(K::Key_Freeze);
        QVERIFY(!Settings::ultrasoundFrozen());
        zoom->disable(false);
    }

    // The cine menu's save runs from the flush of the frozen loop to the save
    // dialog of its clip. A Freeze meanwhile, by the key or pushed by the
    // unit, while the loop is flushed or over the dialog, is turned down and
    // changes nothing: scanning stays frozen under the save, with the cine
    // menu, so the save dialog still comes and no second cine menu comes over
    // it later; the freeze key's setting still says "frozen". Once the dialog
    // is left, Freeze unfreezes at once.
    void freezeRefusedWhileTheCineLoopIsSaved_data()
    {
        QTest::addColumn<bool>("flushing");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("key over the save dialog") << false << false;
        QTest::newRow("pushed over the save dialog") << false << true;
        QTest::newRow("key while the loop is flushed") << true << false;
        QTest::newRow("pushed while the loop is flushed") << true << true;
    }
    void freezeRefusedWhileTheCineLoopIsSaved()
    {
        QFETCH(bool, flushing);
        QFETCH(bool, pushed);
        // The flush is held short of its end, its percentage rising (a save
        // standing still would be reported), until the test lets it end.
        const auto letTheFlushEnd = [this] { cm().setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, nullptr); };
        const auto atTheEnd = qScopeGuard(letTheFlushEnd);
        if (flushing) {
            auto percent = std::make_shared<std::atomic_int>(0);
            cm().setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, [percent](const Ctl_Msg &request) {
                Ctl_Msg reply = request;
                reply.status = CPF_OK;
                A::encode(A::SaveProgress{qMin(++*percent, 90)}, reply);
                return std::optional<Ctl_Msg>(reply);
            });
        }

        pressKey(K::Key_Freeze);
        auto *cine = dynamic_cast<CineMenu *>(bar()->ActiveHandler());
        QVERIFY(cine);
        pressKey(Qt::Key_F1 + slotOf(cine, QStringLiteral("Save Cine")));
        if (!flushing)
            QTRY_VERIFY_WITH_TIMEOUT(onTop<SaveFileDialog>(), 30000);
        QPointer<SmartDialog> saving = dynamic_cast<SmartDialog *>(bar()->ActiveHandler());
        QVERIFY(saving);
        QCOMPARE(onTop<ProcessingDialog>(), flushing);
        // Its window has the keys, as on the unit.
        QVERIFY(showActive(saving->dialogWindow()));

        m_unit.clearReceived();
        if (pushed) {
            push(S::FREEZE_BUTTON, "false");
        } else {
            pressKey(K::Key_Freeze);
            QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
            QVERIFY(awaitPushes(m_unit));
            QCOMPARE(m_unit.writesOf(S::FREEZE_BUTTON), 0);
        }
        QCOMPARE(m_unit.writesOf(S::SCANNING_FROZEN), 0);
        QVERIFY(Settings::ultrasoundFrozen());
        QVERIFY(saving);
        QCOMPARE(bar()->ActiveHandler(), saving.data());
        QCOMPARE(bar()->FindAll<CineMenu>().size(), 1);
        QVERIFY(Settings::value(S::FREEZE_BUTTON).toBool());

        if (flushing) {
            letTheFlushEnd();
            QTRY_VERIFY_WITH_TIMEOUT(onTop<SaveFileDialog>(), 30000);
        }
        auto *dialog = dynamic_cast<SaveFileDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        QCOMPARE(dialog->type(), SaveFileDialog::SAVE_VIDEO);
        QVERIFY(showActive(dialog->dialogWindow()));
        QVERIFY(Settings::ultrasoundFrozen());

        // Back leaves the dialog unsaved; the cine menu is on top again.
        pressKey(Qt::Key_F1 + Veltrin::SoftKeyCount() - 1);
        drainDeletes();
        QVERIFY(onTop<CineMenu>());
        QVERIFY(showActive(m_window));
        m_unit.clearReceived();
        pressKey(K::Key_Freeze);
        QCOMPARE(written(S::SCANNING_FROZEN), QList<QByteArray>{"0"});
        QVERIFY(!bar()->AlreadyThere<CineMenu>());
        QVERIFY(onTop<HomeMenu>());
    }

    // A recalled clip frozen by the key, and let play on by the stepping
    // menu's Back: the freeze key's setting follows the clip, so the next
    // press freezes it at once.
    void clipPlayingOnKeepsTheFreezeKeyInStep()
    {
        push(S::VIDEO_SCREEN_LOCATION, "2");
        push(S::ULTRASOUND_SCREEN_LOCATION, "3");
        pressKey(K::Key_Freeze);
        auto *stepping = dynamic_cast<AviFreezeMenu *>(bar()->ActiveHandler());
        QVERIFY(stepping);
        QVERIFY(Settings::videoFrozen());
        pressKey(Qt::Key_F1 + slotOf(stepping, QStringLiteral("Back")));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<AviFreezeMenu>());
        QVERIFY(!Settings::videoFrozen());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());

        pressKey(K::Key_Freeze);
        QVERIFY(Settings::videoFrozen());
        QVERIFY(onTop<AviFreezeMenu>());
        pressKey(K::Key_Freeze);
        drainDeletes();
        QVERIFY(!Settings::videoFrozen());
        QVERIFY(onTop<HomeMenu>());
    }

    // Over a frozen image in full screen the stack refuses every screen that
    // would leave full screen; a key that opened one must not keep it (a
    // dialog with its window, for good, at every press).
    void keysRefusedInFullScreenLeaveNoDialogBehind_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("review") << int(K::Key_Review);
        QTest::newRow("patient") << int(K::Key_Patient);
        QTest::newRow("save") << int(K::Key_Save);
    }
    void keysRefusedInFullScreenLeaveNoDialogBehind()
    {
        QFETCH(int, key);
        const auto windowsOffTheStack = [] {
            const QList<SmartDialog *> onStack = bar()->FindAll<SmartDialog>();
            int count = 0;
            for (const MyDialog *window : ScreenFrame::window()->findChildren<MyDialog *>())
                count += !onStack.contains(window->owner());
            return count;
        };
        push(S::FULLSCREEN, "1");
        push(S::SCANNING_FROZEN, "1");
        // The first refusal's error stays on top; the presses after it meet
        // the error.
        for (int i = 0; i < 3; ++i)
            dispatch(key);
        QVERIFY(awaitPushes(m_unit));
        drainDeletes();
        QVERIFY(messageOnTop().startsWith(QStringLiteral("Cannot perform this action in fullscreen")));
        QVERIFY(!bar()->AlreadyThere<LoadFileDialog>() && !bar()->AlreadyThere<PatientDialog>()
            && !bar()->AlreadyThere<SaveFileDialog>());
        QCOMPARE(windowsOffTheStack(), 0);
    }

    void freezeOfARecalledClip()
    {
        push(S::VIDEO_SCREEN_LOCATION, "2");
        push(S::ULTRASOUND_SCREEN_LOCATION, "3");
        QVERIFY(!m_window->handleFreezeButtonPress(1));
        QVERIFY(Settings::videoFrozen());
        QVERIFY(onTop<AviFreezeMenu>());
        QVERIFY(!m_window->handleFreezeButtonPress(1));
        QCOMPARE(bar()->FindAll<AviFreezeMenu>().size(), 1);
        QVERIFY(!m_window->handleFreezeButtonPress(0));
        QVERIFY(!Settings::videoFrozen());
        drainDeletes();
        QVERIFY(onTop<HomeMenu>());
        QCOMPARE(m_unit.writesOf(S::SCANNING_FROZEN), 0);
    }

    void freezeInTheDualViewWithoutLiveScanningInFocus()
    {
        push(S::VIEW_MODE, "1");
        push(S::ULTRASOUND_SCREEN_LOCATION, "0");
        push(S::VIDEO_SCREEN_LOCATION, "1");
        // The pane moves its focus to the left half when the live image
        // enters the dual view; here it is held on neither half, so that
        // neither the live image nor the clip has it.
        VideoPane::Instance()->setFocusLocation(QDM_SCREEN_LOCATION_WHOLE);
        QVERIFY(!m_window->handleFreezeButtonPress(1));
        QCOMPARE(written(S::SCANNING_FROZEN), QList<QByteArray>{"2"});
        QVERIFY(!m_window->handleFreezeButtonPress(0));
        QCOMPARE(written(S::SCANNING_FROZEN), (QList<QByteArray>{"2", "0"}));
        // Live scanning comes back in the half that has the focus.
        const QList<Ctl_Msg> sources = sent(T::CTL_MSG_SET_SOURCE);
        QCOMPARE(sources.size(), 1);
        QCOMPARE(A::decode<A::Source>(sources.first()).location, int(VideoPane::Instance()->focusLocation()));
        QVERIFY(onTop<HomeMenu>()); // no cine menu outside the single view
    }

    void calipersCloseOnFreezeWhenSwitchedOff()
    {
        push(S::CALIPER_AFTER_FREEZE_ENABLED, "Off");
        push(S::SCANNING_FROZEN, "1");
        (new CaliperMenu)->Install(-1, true);
        (new AnnotateMenu)->Install(-1, true);
        QVERIFY(m_window->handleFreezeButtonPress(1));
        QVERIFY(!bar()->AlreadyThere<CaliperMenu>());
        QVERIFY(!bar()->AlreadyThere<AnnotateMenu>());
        QVERIFY(onTop<CineMenu>());
        push(S::CALIPER_AFTER_FREEZE_ENABLED, "On");
    }

    // Unfreezing closes the cine menu alone: a caliper menu opened over it
    // stays as long as calipers stay after freeze.
    void unfreezeClosesTheCineMenu_data()
    {
        QTest::addColumn<QByteArray>("calipersAfterFreeze");
        QTest::addColumn<bool>("caliperStays");
        QTest::newRow("calipers stay") << QByteArray("On") << true;
        QTest::newRow("calipers go") << QByteArray("Off") << false;
    }
    void unfreezeClosesTheCineMenu()
    {
        QFETCH(QByteArray, calipersAfterFreeze);
        QFETCH(bool, caliperStays);
        push(S::CALIPER_AFTER_FREEZE_ENABLED, calipersAfterFreeze);
        QVERIFY(m_window->handleFreezeButtonPress(1));
        QVERIFY(onTop<CineMenu>());
        push(S::SCANNING_FROZEN, "1");
        (new CaliperMenu)->Install(-1, true);
        QVERIFY(onTop<CaliperMenu>());

        QVERIFY(!m_window->handleFreezeButtonPress(0));
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(!bar()->AlreadyThere<CineMenu>());
        QCOMPARE(bar()->AlreadyThere<CaliperMenu>(), caliperStays);
        bar()->DeleteHandlers<CaliperMenu>();
        push(S::CALIPER_AFTER_FREEZE_ENABLED, "On");
    }

    void freezeKeyIsRefusedWhileRecording()
    {
        SideBar::Instance(nullptr)->setPlayMode(SideBar::RECORDING);
        pressKey(K::Key_Freeze);
        QCOMPARE(messageOnTop(), QStringLiteral("Cannot freeze video while recording!"));
        QCOMPARE(m_unit.writesOf(S::FREEZE_BUTTON), 0);
    }

    void depthKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("guideMenu");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QList<QByteArray>>("depths");
        QTest::addColumn<bool>("beep");
        // Depth plus shows more of the image: one index less.
        QTest::newRow("plus, live") << int(K::Key_DepthPlus) << false << false << true << QList<QByteArray>{"2"}
                                    << false;
        QTest::newRow("minus, live") << int(K::Key_DepthMinus) << false << false << true << QList<QByteArray>{"4"}
                                     << false;
        QTest::newRow("plus, frozen") << int(K::Key_DepthPlus) << true << false << true << QList<QByteArray>() << true;
        QTest::newRow("guide menu on top")
            << int(K::Key_DepthPlus) << false << true << false << QList<QByteArray>() << false;
    }

    void depthKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, frozen);
        QFETCH(bool, guideMenu);
        QFETCH(bool, taken);
        QFETCH(QList<QByteArray>, depths);
        QFETCH(bool, beep);
        if (frozen)
            push(S::SCANNING_FROZEN, "2");
        if (guideMenu)
            (new GuideMenu)->Install(-1, false);
        // A held key still moves one depth at a time.
        QCOMPARE(dispatch(key, 7), taken);
        QCOMPARE(written(S::DEPTH_INDEX), depths);
        QCOMPARE(beeped(), beep);
    }

    void depthKeysDisabledBeep()
    {
        QVERIFY(m_unit.pushLimits(S::DEPTH_INDEX, 0, 9, 1, false));
        QVERIFY(dispatch(K::Key_DepthMinus));
        QVERIFY(beeped());
        QVERIFY(m_unit.pushLimits(S::DEPTH_INDEX, 0, 9, 1, true));
        QCOMPARE(m_unit.writesOf(S::DEPTH_INDEX), 0);
    }

    void gainKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::addColumn<bool>("beep");
        QTest::newRow("gain plus") << int(K::Key_GainPlus) << 1 << false << int(S::GAIN) << QList<QByteArray>{"28"}
                                   << false;
        QTest::newRow("gain plus held") << int(K::Key_GainPlus) << 5 << false << int(S::GAIN) << QList<QByteArray>{"32"}
                                        << false;
        QTest::newRow("gain minus") << int(K::Key_GainMinus) << 1 << false << int(S::GAIN) << QList<QByteArray>{"26"}
                                    << false;
        QTest::newRow("near plus") << int(K::Key_NearPlus) << 2 << false << int(S::NEAR_GAIN) << QList<QByteArray>{"2"}
                                   << false;
        QTest::newRow("far minus at the limit")
            << int(K::Key_FarMinus) << 1 << false << int(S::FAR_GAIN) << QList<QByteArray>() << true;
        QTest::newRow("held on a frozen image")
            << int(K::Key_GainPlus) << 5 << true << int(S::GAIN) << QList<QByteArray>() << true;
    }

    void gainKeys()
    {
        QFETCH(int, key);
        QFETCH(int, step);
        QFETCH(int, setting);
        QFETCH(bool, frozen);
        QFETCH(QList<QByteArray>, values);
        QFETCH(bool, beep);
        push(S::NEAR_GAIN, "0");
        push(S::FAR_GAIN, "0");
        if (frozen)
            push(S::SCANNING_FROZEN, "2");
        QVERIFY(dispatch(key, step));
        // Any gain key ends automatic gain, also when the step is refused.
        QCOMPARE(written(S::AUTO), QList<QByteArray>{"false"});
        QCOMPARE(written(S::SettingId(setting)), values);
        QCOMPARE(beeped(), beep);
    }

    void autoKey()
    {
        push(S::AUTO, "false");
        QVERIFY(dispatch(K::Key_Auto));
        QCOMPARE(written(S::AUTO), QList<QByteArray>{"true"});
        push(S::SCANNING_FROZEN, "2");
        push(S::AUTO, "false");
        QVERIFY(dispatch(K::Key_Auto));
        QVERIFY(beeped());
        QCOMPARE(m_unit.writesOf(S::AUTO), 1);
    }

    void upAndDownMoveTheFocus()
    {
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        QCOMPARE(written(S::TX_FOCUS), (QList<QByteArray>{"450", "500", "550"}));
        // A dialog keeps the arrows.
        (new PatientDialog)->Install(-1, true);
        QVERIFY(!dispatch(Qt::Key_Up));
        QCOMPARE(m_unit.writesOf(S::TX_FOCUS), 3);
    }

    void lidClosedKeys()
    {
        bar()->DeleteAllMenuHandlers();
        bar()->setMode(ButtonBar::TAB_MODE);
        // Without a handler the arrows change the depth and Select opens the
        // small menu.
        QVERIFY(dispatch(Qt::Key_Up));
        QVERIFY(dispatch(Qt::Key_Down, 4));
        QCOMPARE(written(S::DEPTH_INDEX), (QList<QByteArray>{"2", "3"}));
        QVERIFY(dispatch(K::Key_Select));
        QVERIFY(onTop<SmallUiMenu>());
        QVERIFY(!dispatch(Qt::Key_Up)); // the tab rows have them now
        QVERIFY(!dispatch(K::Key_Select));

        // The gain keys open and close the TGC dialog.
        QVERIFY(dispatch(K::Key_GainPlus));
        QVERIFY(onTop<TGCDialog>());
        QVERIFY(dispatch(K::Key_GainMinus));
        QVERIFY(!bar()->AlreadyThere<TGCDialog>());
        QCOMPARE(m_unit.writesOf(S::GAIN), 0);
    }

    void hiddenSequences_data()
    {
        QTest::addColumn<QList<int>>("arrows");
        QTest::addColumn<QByteArray>("trace");
        const int L = Qt::Key_Left, R = Qt::Key_Right, U = Qt::Key_Up, D = Qt::Key_Down;
        QTest::newRow("LRUD") << QList<int>{L, R, U, D} << QByteArray("TRACE: 3-key sequence: bring up info menu\n\n");
        QTest::newRow("UDRL") << QList<int>{U, D, R, L} << QByteArray("TRACE: 3-key sequence: bring up log menu\n\n");
        QTest::newRow("five arrows, the last four count")
            << QList<int>{D, L, R, U, D} << QByteArray("TRACE: 3-key sequence: bring up info menu\n\n");
        QTest::newRow("three arrows") << QList<int>{R, U, D} << QByteArray();
        QTest::newRow("LDUR") << QList<int>{L, D, U, R} << QByteArray();
    }

    void hiddenSequences()
    {
        QFETCH(QList<int>, arrows);
        QFETCH(QByteArray, trace);
        StdoutCapture capture;
        for (int arrow : arrows)
            pressKey(arrow);
        pressKey(K::Key_Select);
        const QByteArray output = capture.text();
        QCOMPARE(output.count("3-key sequence"), trace.isEmpty() ? 0 : 1);
        if (!trace.isEmpty())
            QVERIFY2(output.contains(trace), output);
        // Each arrow did its own work on the way: Up and Down moved the focus.
        QCOMPARE(m_unit.writesOf(S::TX_FOCUS), int(arrows.count(Qt::Key_Up) + arrows.count(Qt::Key_Down)));
        QVERIFY(onTop<HomeMenu>());
    }

    void hiddenSequenceNeedsTheHomeMenu()
    {
        StdoutCapture capture;
        (new PatientDialog)->Install(-1, true);
        for (int arrow : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
            dispatch(arrow);
        bar()->DeleteHandlers<PatientDialog>();
        // Another key in between empties the queue too.
        for (int arrow : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up})
            dispatch(arrow);
        dispatch(K::Key_Auto);
        bar()->DeleteAllMenuHandlers();
        dispatch(Qt::Key_Down);
        QVERIFY(!dispatch(K::Key_Select));
        QVERIFY(!capture.text().contains("3-key sequence"));
    }

    void hiddenSequenceOfTheDevelopmentMenu()
    {
        for (int arrow : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right})
            pressKey(arrow);
        pressKey(K::Key_Select);
        QVERIFY(onTop<DevelopmentMenu>());
        QVERIFY(dynamic_cast<HomeMenu *>(bar()->Parent(bar()->ActiveHandler())));
    }

    void hiddenSequenceOfFullScreen()
    {
        for (int arrow : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down})
            QVERIFY(dispatch(arrow));
        // Full screen toggles, and Select goes on as an ordinary key.
        QVERIFY(!dispatch(K::Key_Select));
        const QList<Ctl_Msg> views = sent(T::CTL_MSG_VIEW_MODE_SET);
        QCOMPARE(views.size(), 1);
        QCOMPARE(A::decode<A::ViewMode>(views.first()).fullscreen, true);
    }

    void helpOpensThePageOfTheNextKey()
    {
        QVERIFY(dispatch(K::Key_Help));
        QVERIFY(m_window->helpPressed());
        QVERIFY(dispatch('5')); // digits and letters open nothing
        QVERIFY(!m_window->helpPressed());
        QVERIFY(!bar()->AlreadyThere<HelpDialog>());

        // While help is armed the bar lets the key through: the freeze key
        // opens its page and does not freeze.
        pressKey(K::Key_Help);
        QVERIFY(m_window->helpPressed());
        pressKey(K::Key_Freeze);
        QVERIFY(!m_window->helpPressed());
        QVERIFY2(helpShown().endsWith(QStringLiteral("/usr/local/veltrin/help/Key_Freeze.html not found!")),
            qPrintable(helpShown()));
        QCOMPARE(m_unit.writesOf(S::FREEZE_BUTTON), 0);
    }

    void helpOnASoftKeyNeedsItsPage()
    {
        auto *menu = new RecordingMenu({QStringLiteral("Gain"), QStringLiteral("Depth Range")});
        QVERIFY(menu->Install(-1, false));
        const QString topic = menu->className() + QStringLiteral("_Depth Range");

        pressKey(K::Key_Help);
        pressKey(Qt::Key_F2);
        QVERIFY(!bar()->AlreadyThere<HelpDialog>());
        QVERIFY(menu->clicks.isEmpty()); // the key went to help, not to the menu

        const QString page = DeviceRoot::path(helpFilename(topic));
        QVERIFY(page.endsWith(QStringLiteral("/usr/local/veltrin/help/13RecordingMenu_Depth_Range.html")));
        QVERIFY(QDir().mkpath(QFileInfo(page).absolutePath()));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>Depth range help</p>");
        file.close();
        pressKey(K::Key_Help);
        pressKey(Qt::Key_F2);
        QCOMPARE(helpShown(), QStringLiteral("Depth range help"));
        QVERIFY(menu->clicks.isEmpty());
        QFile::remove(page);
    }

    void helpOfADialogOpensAtOnce()
    {
        (new PatientDialog)->Install(-1, true);
        QVERIFY(dispatch(K::Key_Help));
        QVERIFY(!m_window->helpPressed());
        QVERIFY2(helpShown().endsWith(QStringLiteral("/help/PatientDialog.html not found!")), qPrintable(helpShown()));
        // With a help page open the key arms help mode instead.
        QVERIFY(dispatch(K::Key_Help));
        QVERIFY(m_window->helpPressed());
        QVERIFY(dispatch(K::Key_Super)); // and the next key replaces the page
        QCOMPARE(bar()->FindAll<HelpDialog>().size(), 1);
        QVERIFY(helpShown().endsWith(QStringLiteral("Key_Super.html not found!")));
    }

    // A menu the dispatcher has never heard of declares its behaviour through
    // the handler's virtuals, and the dispatcher follows it: the same keys on
    // the same menu, once with the default answer and once declared.
    void dispatcherFollowsTheHandlersDeclarations_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("top");
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("helpArmed");

        const QList<int> depth{K::Key_DepthPlus};
        const QList<int> focus{Qt::Key_Up};
        const QList<int> caliper{K::Key_Caliper};
        const QList<int> patient{K::Key_Patient};
        const QList<int> super{K::Key_Super};
        const QList<int> help{K::Key_Help};
        const QList<int> hidden{Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, K::Key_Select};
        const QString menu = QStringLiteral("DeclaringMenu");
        for (const bool declared : {false, true}) {
            const char *suffix = declared ? ", declared" : ", default";
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s%s", name, suffix); };
            row("depth keys") << QStringLiteral("takesDepthKeys") << declared << depth << menu << int(S::DEPTH_INDEX)
                              << (declared ? 0 : 1) << false;
            row("up and down") << QStringLiteral("takesUpDownKeys") << declared << focus << menu << int(S::TX_FOCUS)
                               << (declared ? 0 : 1) << false;
            row("caliper key") << QStringLiteral("takesCaliperKey") << declared << caliper
                               << (declared ? menu : QStringLiteral("CaliperMenu")) << int(S::SCANNING_FROZEN)
                               << (declared ? 0 : 1) << false;
            row("patient key") << QStringLiteral("refusesPatientDialog") << declared << patient
                               << (declared ? menu : QStringLiteral("PatientDialog")) << -1 << 0 << false;
            row("super key") << QStringLiteral("isScanHome") << declared << super
                             << (declared ? QStringLiteral("SuperMenu") : QStringLiteral("HomeMenu")) << -1 << 0
                             << false;
            row("help key") << QStringLiteral("helpPage") << declared << help
                            << (declared ? QStringLiteral("HelpDialog") : menu) << -1 << 0 << !declared;
            row("hidden sequence") << QStringLiteral("acceptsHiddenSequences") << declared << hidden
                                   << (declared ? QStringLiteral("DevelopmentMenu") : menu) << -1 << 0 << false;
        }
    }
    void dispatcherFollowsTheHandlersDeclarations()
    {
        QFETCH(QString, question);
        QFETCH(bool, declared);
        QFETCH(QList<int>, keys);
        QFETCH(QString, top);
        QFETCH(int, setting);
        QFETCH(int, writes);
        QFETCH(bool, helpArmed);

        bar()->DeleteAllMenuHandlers();
        QVERIFY((new DeclaringMenu(declared ? question : QString()))->Install(-1, false));
        for (int key : keys)
            dispatch(key);
        MenuButtonHandler *active = bar()->ActiveHandler();
        QVERIFY(active);
        QVERIFY2(active->className().endsWith(top), qPrintable(active->className()));
        if (setting >= 0)
            QCOMPARE(m_unit.writesOf(setting), writes);
        QCOMPARE(m_window->helpPressed(), helpArmed);
        KeyModes::shared().setHelp(false);
    }

    void capsModeSendsCapitals()
    {
        QLineEdit edit;
        QVERIFY(showActive(&edit));
        edit.setFocus();
        pressKey(Qt::Key_CapsLock);
        QVERIFY(m_window->keyIsCaps());
        pressKey(Qt::Key_A, QStringLiteral("a"));
        QCoreApplication::processEvents();
        QCOMPARE(edit.text(), QStringLiteral("A"));
        pressKey(Qt::Key_CapsLock);
        QVERIFY(!m_window->keyIsCaps());
        pressKey(Qt::Key_A, QStringLiteral("a"));
        QCoreApplication::processEvents();
        QCOMPARE(edit.text(), QStringLiteral("Aa"));
        // A letter without text has no capital: it passes, once.
        m_window->setKeyIsCaps(true);
        QVERIFY(!dispatch(Qt::Key_B, 1, &edit));
        m_window->disableKeyIsCaps();
    }

    void fullscreenKey_data()
    {
        QTest::addColumn<QByteArray>("frozen");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QByteArray>("scanningLocation");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("live") << QByteArray("0") << false << QByteArray("2") << QString();
        QTest::newRow("frozen") << QByteArray("2") << false << QByteArray("2")
                                << QStringLiteral("Can't switch fullscreen/live mode on frozen image!\n");
        QTest::newRow("recording") << QByteArray("0") << true << QByteArray("2")
                                   << QStringLiteral("Can not enter fullscreen while recording video.");
        QTest::newRow("recalled image") << QByteArray("2") << false << QByteArray("3")
                                        << QStringLiteral("Fullscreen mode is not available with recalled sources.\n\n"
                                                          "Please switch to live mode to use fullscreen.");
    }

    void fullscreenKey()
    {
        QFETCH(QString, refusal);
        QFETCH(QByteArray, frozen);
        QFETCH(QByteArray, scanningLocation);
        QFETCH(bool, recording);
        push(S::SCANNING_FROZEN, frozen);
        push(S::ULTRASOUND_SCREEN_LOCATION, scanningLocation);
        if (recording)
            SideBar::Instance(nullptr)->setPlayMode(SideBar::RECORDING);
        (new PatientDialog)->Install(-1, true);
        pressKey(K::Key_Fullscreen);
        const QList<Ctl_Msg> views = sent(T::CTL_MSG_VIEW_MODE_SET);
        if (refusal.isEmpty()) {
            QVERIFY(!bar()->AlreadyThere<PatientDialog>());
            QCOMPARE(views.size(), 1);
            QCOMPARE(A::decode<A::ViewMode>(views.first()).fullscreen, true);
        } else {
            QCOMPARE(messageOnTop(), refusal);
            QVERIFY(views.isEmpty());
        }
    }

    void caliperKeyFreezesAndOpensTheCaliperMenu()
    {
        push(S::FULLSCREEN, "1");
        pressKey(K::Key_Caliper);
        QVERIFY(onTop<CaliperMenu>());
        // Full screen ends first; the freeze follows 50 ms later.
        const QList<Ctl_Msg> views = sent(T::CTL_MSG_VIEW_MODE_SET);
        QVERIFY(!views.isEmpty());
        for (const Ctl_Msg &view : views)
            QCOMPARE(A::decode<A::ViewMode>(view).fullscreen, false);
        QTRY_COMPARE(written(S::SCANNING_FROZEN), QList<QByteArray>{"1"});

        pressKey(K::Key_Caliper);
        QCOMPARE(written(S::SCANNING_FROZEN), (QList<QByteArray>{"1", "0"}));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<CaliperMenu>());
        QVERIFY(onTop<HomeMenu>());
    }

    void annotateKeyOpensOverTheCalipers()
    {
        QVERIFY(dispatch(K::Key_Annotate));
        QVERIFY(onTop<AnnotateMenu>());
        QVERIFY(dynamic_cast<CaliperMenu *>(bar()->Parent(bar()->ActiveHandler())));
        QCOMPARE(written(S::SCANNING_FROZEN), QList<QByteArray>{"1"});
        QVERIFY(!dispatch(K::Key_Annotate)); // its own key, on top
        // Under a dialog it is brought back to the top.
        (new PatientDialog)->Install(-1, true);
        QVERIFY(dispatch(K::Key_Annotate));
        QVERIFY(onTop<AnnotateMenu>());
        QCOMPARE(bar()->FindAll<AnnotateMenu>().size(), 1);
    }

    void zoomKey_data()
    {
        QTest::addColumn<QByteArray>("scanMode");
        QTest::addColumn<QByteArray>("frozen");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("B mode, live") << QByteArray("B") << QByteArray("0") << QString();
        QTest::newRow("colour Doppler") << QByteArray("CD") << QByteArray("0")
                                        << QStringLiteral("Can't zoom unless in B Mode!\n");
        QTest::newRow("frozen") << QByteArray("B") << QByteArray("2")
                                << QStringLiteral("Can't zoom on frozen image!\n");
    }

    void zoomKey()
    {
        QFETCH(QString, refusal);
        QFETCH(QByteArray, scanMode);
        QFETCH(QByteArray, frozen);
        push(S::SCAN_MODE, scanMode);
        push(S::SCANNING_FROZEN, frozen);
        ZoomDrawing *zoom = VideoPane::Instance()->drawing.findDrawing<ZoomDrawing>();
        QVERIFY(zoom);
        QVERIFY(dispatch(K::Key_Zoom));
        if (!refusal.isEmpty()) {
            QCOMPARE(messageOnTop(), refusal);
            QVERIFY(!zoom->visible());
            return;
        }
        QVERIFY(zoom->visible());
        QCOMPARE(VideoPane::Instance()->drawing.selectedDrawing(), zoom);
        // The box has the arrows now; Return twice zooms to it.
        QVERIFY(dispatch(Qt::Key_Right));
        QVERIFY(dispatch(K::Key_Select));
        QVERIFY(dispatch(K::Key_Select));
        QVERIFY(!zoom->visible());
        QVERIFY(zoom->currentlyZoomed());
        m_unit.sync();
        QCOMPARE(cm().zoomArea().size(), QSize(16, 12));
        QCOMPARE(m_unit.writesOf(S::TX_FOCUS), 0);
        // The key again: back to the whole screen.
        QVERIFY(dispatch(K::Key_Zoom));
        QVERIFY(!zoom->currentlyZoomed());
        m_unit.sync();
        QCOMPARE(cm().zoomArea(), QRect(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight()));
    }

    void bluetoothRemoteKeys_data()
    {
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("freezes");
        QTest::newRow("GiSmart key 9") << QByteArray("GiSmart") << int(K::Key_Bluetooth9) << true;
        QTest::newRow("ZOL key 8") << QByteArray("zol") << int(K::Key_Bluetooth8) << true;
        QTest::newRow("ZOL key 9: out of range") << QByteArray("ZOL") << int(K::Key_Bluetooth9) << false;
        QTest::newRow("no remote") << QByteArray("none") << int(K::Key_Bluetooth1) << false;
    }

    void bluetoothRemoteKeys()
    {
        QFETCH(QByteArray, remote);
        QFETCH(int, key);
        QFETCH(bool, freezes);
        const int index = key - K::Key_Bluetooth1;
        const QByteArray freeze = QByteArray::number(int(K::Key_Freeze));
        push(S::BLUETOOTH_REMOTE_TYPE, remote);
        push(S::SettingId(S::BLUETOOTH_GISMART_KEY_ID_1 + index), freeze);
        if (index < 8)
            push(S::SettingId(S::BLUETOOTH_ZOL_KEY_ID_1 + index), freeze);
        StdoutCapture capture;
        pressKey(key);
        QCoreApplication::processEvents(); // the posted key
        const QByteArray output = capture.text();
        QCOMPARE(Settings::value(S::FREEZE_BUTTON).toBool(), freezes);
        QCOMPARE(output.contains("Invalid Bluetooth Key for ZOL remote 8 is out of range 0..7"),
            remote == "ZOL" && index == 8);
    }

    void remoteKeyMappedToARemoteKeyIsDropped()
    {
        push(S::BLUETOOTH_REMOTE_TYPE, "GiSmart");
        push(S::BLUETOOTH_GISMART_KEY_ID_1, QByteArray::number(int(K::Key_Bluetooth1)));
        StdoutCapture capture;
        QVERIFY(dispatch(K::Key_Bluetooth1));
        QCoreApplication::processEvents();
        QVERIFY(capture.text().contains("Bluetooth remote key 1 maps to no device key"));
    }

    void dopplerKey()
    {
        QVERIFY(m_unit.pushLimits(S::CFM, 0, 0, 1));
        pressKey(K::Key_Doppler);
        QCOMPARE(messageOnTop(), QStringLiteral("Doppler is not supported for this probe."));
        QVERIFY(m_unit.sounds().contains(AUDIO_ERROR));
        QVERIFY(!bar()->AlreadyThere<ColorDopplerMenu>());

        QVERIFY(m_unit.pushLimits(S::CFM, 0, 1, 1));
        bar()->DeleteHandlers<MessageDialog>();
        QVERIFY(dispatch(K::Key_Doppler));
        QVERIFY(onTop<ColorDopplerMenu>());
        QCOMPARE(bar()->handlerCount(), 1);
        QCOMPARE(Settings::value(S::SCAN_MODE).toString(), QStringLiteral("CD"));
        // Again: back to B mode with the home menu.
        QVERIFY(dispatch(K::Key_Doppler));
        QVERIFY(onTop<HomeMenu>());
        QCOMPARE(Settings::value(S::SCAN_MODE).toString(), QStringLiteral("B"));
    }

    void bPlusMKey()
    {
        push(S::CFM, "1");
        QVERIFY(m_unit.pushLimits(S::M_MODE, 0, 0, 1));
        QVERIFY(dispatch(K::Key_B_BplusM));
        QVERIFY(beeped());
        QVERIFY(onTop<HomeMenu>());

        QVERIFY(m_unit.pushLimits(S::M_MODE, 0, 1, 1));
        QVERIFY(dispatch(K::Key_B_BplusM));
        QVERIFY(onTop<BMModeMenu>());
        QCOMPARE(Settings::value(S::SCAN_MODE).toString(), QStringLiteral("B+M"));
        QCOMPARE(formatsOf(S::CFM), QList<int>{Ctl_MsgPayload::APPLY_STORE});
        // From another menu the key returns to B mode.
        QVERIFY(dispatch(K::Key_B_BplusM));
        QVERIFY(onTop<HomeMenu>());
        QCOMPARE(Settings::value(S::SCAN_MODE).toString(), QStringLiteral("B"));
    }

    void superKeyResetsTheView()
    {
        // Nothing staged changes: the last write applies as an ordinary one.
        push(S::PWD, "1");
        push(S::DOPPLER_AUDIO, "false");
        push(S::PWD_UPDATE, "0");
        push(S::M_MODE, "0");
        push(S::CFM, "0");
        m_unit.clearReceived();
        QVERIFY(dispatch(K::Key_Super));
        QVERIFY(onTop<SuperMenu>()); // over the home menu
        QCOMPARE(formatsOf(S::PWD), QList<int>{Ctl_MsgPayload::APPLY_NORMAL});
        QCOMPARE(sent(T::CTL_MSG_REQUEST_FPGA_FULL_UPDATE).size(), 1);

        // From colour Doppler: the staged changes apply at once.
        push(S::SCAN_MODE, "CD");
        push(S::CFM, "1");
        push(S::PWD, "1");
        m_unit.clearReceived();
        QVERIFY(dispatch(K::Key_Super));
        QVERIFY(onTop<HomeMenu>());
        QCOMPARE(bar()->handlerCount(), 1);
        QCOMPARE(formatsOf(S::SCAN_MODE), QList<int>{Ctl_MsgPayload::APPLY_STORE});
        QCOMPARE(formatsOf(S::CFM), QList<int>{Ctl_MsgPayload::APPLY_STORE});
        QCOMPARE(formatsOf(S::PWD), QList<int>{Ctl_MsgPayload::APPLY_NOW});
    }

    void patientAndReviewKeys()
    {
        QVERIFY(dispatch(K::Key_Patient));
        QVERIFY(onTop<PatientDialog>());
        QVERIFY(!dispatch(K::Key_Patient)); // a dialog is on top

        // The review browser replaces the patient search, and the key again
        // closes it.
        QVERIFY(dispatch(K::Key_Review));
        QVERIFY(onTop<LoadFileDialog>());
        QVERIFY(!bar()->AlreadyThere<PatientDialog>());
        QCOMPARE(bar()->Find<LoadFileDialog>()->location(), QDM_SCREEN_LOCATION_WHOLE);
        push(S::SCANNING_FROZEN, "2");
        QVERIFY(dispatch(K::Key_Review));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<LoadFileDialog>());
        // The browser freezes live scanning as it opens and the key unfreezes
        // it last; closing, the browser undoes its own freeze (the key's
        // second unfreeze is then no change).
        QCOMPARE(written(S::SCANNING_FROZEN), (QList<QByteArray>{"1", "0", "0"}));
    }

    // The review browser freezes live scanning as it opens, holding the frame
    // rates the unit reports, and the review key unfreezes it last: over the
    // open browser, and again once it is closed, the side bar shows the live
    // rate it showed before.
    void reviewBrowserGivesTheFrameRateBack()
    {
        auto *rate = SideBar::Instance(nullptr)->findChild<QLabel *>(QStringLiteral("frameRate"));
        QVERIFY(rate);
        // Two changes: the facade drops a value it holds already.
        QVERIFY(m_unit.pushChange(S::FRAME_RATE, "23"));
        QVERIFY(m_unit.pushChange(S::FRAME_RATE, "24"));
        QTRY_COMPARE(rate->text(), QStringLiteral("24Hz"));
        pressKey(K::Key_Review, QStringLiteral("+"));
        QVERIFY(onTop<LoadFileDialog>());
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(written(S::SCANNING_FROZEN), (QList<QByteArray>{"1", "0"}));
        QCOMPARE(SideBar::Instance(nullptr)->playMode(), SideBar::LIVE);
        QCOMPARE(rate->text(), QStringLiteral("24Hz"));
        pressKey(K::Key_Review, QStringLiteral("+"));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<LoadFileDialog>());
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(SideBar::Instance(nullptr)->playMode(), SideBar::LIVE);
        QVERIFY(!rate->isHidden());
        QCOMPARE(rate->text(), QStringLiteral("24Hz"));
    }

    void recordKeyStartsAndStops()
    {
        // The measurement panel of the models that have one makes room for
        // the recording.
        QWidget *panel = OemConfig::Instance()->hasLumoSideBar() ? LumoSideBar::Instance(nullptr) : nullptr;
        pressKey(K::Key_Record);
        QCOMPARE(SideBar::Instance(nullptr)->playMode(), SideBar::RECORDING);
        m_unit.sync();
        QVERIFY(cm().recording());
        if (panel)
            QVERIFY(panel->isHidden());
        pressKey(K::Key_Record);
        m_unit.sync();
        QVERIFY(!cm().recording());
        if (panel)
            QVERIFY(!panel->isHidden());
        QCOMPARE(SideBar::Instance(nullptr)->playMode(), SideBar::LIVE);
        bar()->DeleteAllMenuHandlers();

        push(S::FULLSCREEN, "1");
        (new HomeMenu)->Install(-1, false);
        QVERIFY(showActive(m_window));
        pressKey(K::Key_Record);
        QCOMPARE(messageOnTop(), QStringLiteral("Can not record video while in fullscreen.\n"));
        QVERIFY(!cm().recording());
    }

    void framesStepWhileFrozen()
    {
        push(S::SCANNING_FROZEN, "2");
        QVERIFY(dispatch(Qt::Key_Left, 3));
        QVERIFY(dispatch(Qt::Key_Right));
        const QList<Ctl_Msg> steps = sent(T::CTL_MSG_STEP_FRAME);
        QCOMPARE(steps.size(), 2);
        QCOMPARE(A::decode<A::StepFrame>(steps.at(0)).frames, -3);
        QCOMPARE(A::decode<A::StepFrame>(steps.at(1)).frames, 1);
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestKeyDispatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keydispatcher.moc"
