// What the main window does with the settings it follows and the services it
// brings up after START, in this process against the control-manager and
// Bluetooth-daemon stand-ins: values arrive as the unit pushes them.

#include "Catchup.h"
#include "FrontEndTest.h"

#include "BluetoothDaemonSim.h"
#include "ButtonBar.h"
#include "ClinicDrawing.h"
#include "DeviceRoot.h"
#include "DialogField.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "OemConfig.h"
#include "OnscreenKeyboard.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "ProbeDrawing.h"
#include "Settings.h"
#include "SideBar.h"
#include "SmallUiMenu.h"
#include "SmartDialog.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "TopBar.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

// True if the handler on top is an H or derives from it. With no active handler the cast gives
// null and the answer is false.
template <class H>
bool onTop()
{
    return dynamic_cast<H *>(bar()->ActiveHandler()) != nullptr;
}

// The label of the first field of the message on top. It is empty both when something other than a
// message is on top and when the message has no first field, so a match with a non-empty text
// proves the kind of dialog as well as its wording.
QString messageOnTop()
{
    auto *message = dynamic_cast<MessageDialog *>(bar()->ActiveHandler());
    return message && message->field(0) ? message->field(0)->label() : QString();
}

ProbeDrawing *banner()
{
    return VideoPane::Instance()->drawing.findDrawing<ProbeDrawing>();
}

// A path on the unit. The tests install a stub for it below the device root and look up the stub's
// recorded calls by the same path.
const char *const kSmb = "/etc/init.d/smb.sh";
} // namespace

// One window serves all the tests. init() puts the menu stack and the message record back before
// each of them, but the settings stay as the previous test left them; a test that depends on a
// setting has to push it first.
class TestWindowFollowers : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    sim::BluetoothDaemonSim m_daemon{0};
    MainWindow *m_window = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    // Pushes one value and waits for its delivery, so that the caller can check the effect on the
    // next line. A failure in here ends push() and not the test that called it.
    void push(S::SettingId id, const QByteArray &value)
    {
        cm().setValue(id, value, true);
        QVERIFY(awaitPushes(m_unit));
    }

    // Syncs first, so that what the window has already sent is in the record. The count runs from
    // the last clearReceived(), normally the one in init(), and so adds up over a whole test.
    int sentCount(int kind)
    {
        m_unit.sync();
        return int(cm().receivedKinds().count(kind));
    }

    // The keyboard backlight's time-out timer, the window's own.
    QTimer *backlightTimer() const
    {
        // Timers deeper in the widget tree are left out. The result is null unless the window has
        // exactly one timer of its own, so giving it a second one makes the callers' null checks
        // fail instead of testing the wrong timer.
        const QList<QTimer *> timers = m_window->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        return timers.size() == 1 ? timers.first() : nullptr;
    }

    QString userShown() const
    {
        // The substitute text turns a missing label into a readable comparison failure instead of
        // a null access.
        auto *label = SideBar::Instance(nullptr)->findChild<QLabel *>(QStringLiteral("userName"));
        return label ? label->text() : QStringLiteral("(no label)");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The daemon comes first, because the unit is started with the port it listens on.
        QCOMPARE(m_daemon.start(), CPF_OK);
        QVERIFY(m_unit.start(m_daemon.port()));
        // The window writes the clinic banner into this directory, and
        // clinicBannerIsRenderedForTheUnit() reads its size there.
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/tmp"))));
        QVERIFY(sim::StubTool::install(DeviceRoot::root(), QString::fromLatin1(kSmb)));
        // These values are set before the window exists, so startShowsTheFollowedValues() sees
        // what START itself takes over and not the effect of a later push. The users are presets 0
        // and 2, which lets usersFollowTheSettings() tell an index from a position in a list of
        // names.
        cm().setValue(S::PRESET_0, "Dr Lund");
        cm().setValue(S::PRESET_2, "Dr Okafor");
        cm().setValue(S::CLINIC_NAME, "Riverside Vets");
        cm().setValue(S::KEYBOARD_BACKLIGHT_TIMEOUT, "30 s");
        cm().setValue(S::GUI_STYLE, "Rainforest");
        cm().setValue(S::BT_ENABLED, "On");
        Settings::value(S::FPGA_TEMPERATURE);
        m_window = MainWindow::Instance();
        QVERIFY(m_window->start());
        QVERIFY(showActive(m_window));
    }

    void init()
    {
        // The stack is emptied and gets a fresh home menu as its one handler; tests that expect a
        // handler count of 1 or the home menu on top build on this. The mode is reset too, since
        // closing the lid changes it.
        bar()->DeleteAllMenuHandlers();
        bar()->setMode(ButtonBar::BUTTON_MODE);
        (new HomeMenu)->Install(-1, false);
        // Dialogs of the previous test that wait for deletion go now, before the window is made
        // active for the key presses to come.
        drainDeletes();
        QVERIFY(showActive(m_window));
        // Last, so that messages caused by the reset itself don't count in the test.
        m_unit.clearReceived();
    }

    void startShowsTheFollowedValues()
    {
        // The current user is preset 0 at START.
        QCOMPARE(userShown(), QStringLiteral("Dr Lund"));
        ClinicDrawing *clinic = VideoPane::Instance()->drawing.findDrawing<ClinicDrawing>();
        QVERIFY(clinic);
        QCOMPARE(clinic->text(), QStringLiteral("Riverside Vets"));
        QVERIFY(backlightTimer());
        // The "30 s" set before START: 30 times 1000 ms.
        QCOMPARE(backlightTimer()->interval(), 30000);
        const OemConfig::GuiStyle rainforest = OemConfig::Instance()->getGuiStyle(QStringLiteral("Rainforest"));
        QCOMPARE(DialogField::s_translucentBackgroundColor, rainforest.getTranslucentBackgroundColor());
        QVERIFY(!banner()->visible()); // a probe scans
    }

    void lidFollowsTheSetting()
    {
        // Closing the lid puts the small menu on top, switches the bar to tabs and sends one
        // backlight command.
        push(S::LID_OPEN, "false");
        QVERIFY(onTop<SmallUiMenu>());
        QCOMPARE(bar()->mode(), ButtonBar::TAB_MODE);
        QCOMPARE(sentCount(T::CTL_LCD_BACKLIGHT_SET), 1);

        // The same state again changes nothing.
        (new PatientDialog)->Install(-1, true);
        // "0" is another spelling of the closed state. The patient dialog serves as a marker: had
        // the window handled the lid again, the dialog would no longer be on top and a second
        // backlight command would have been sent.
        push(S::LID_OPEN, "0");
        QVERIFY(onTop<PatientDialog>());
        QCOMPARE(sentCount(T::CTL_LCD_BACKLIGHT_SET), 1);

        // "true" as the unit pushes it is open.
        push(S::LID_OPEN, "true");
        // Opening the lid clears the whole stack, the marker dialog included, and leaves just the
        // home menu.
        QVERIFY(onTop<HomeMenu>());
        QCOMPARE(bar()->handlerCount(), 1);
        QCOMPARE(bar()->mode(), ButtonBar::BUTTON_MODE);
        m_unit.sync();
        // The switch values in the order they were sent: off for the closing, on for the opening,
        // and nothing for the repeated closed state.
        QList<int> backlight;
        for (const Ctl_Msg &message : cm().received()) {
            if (message.type == T::CTL_LCD_BACKLIGHT_SET)
                backlight << int(Ctl_Args::decode<Ctl_Args::Switch>(message).on);
        }
        QCOMPARE(backlight, (QList<int>{0, 1}));
    }

    void usersFollowTheSettings()
    {
        // The setting is an index into the presets, so 2 selects PRESET_2. The control manager has
        // to be told as well as the label changed, hence the two checks.
        push(S::CURRENT_USER, "2");
        m_unit.sync();
        QCOMPARE(cm().user(), 2);
        QCOMPARE(userShown(), QStringLiteral("Dr Okafor"));
        // An index without a name is ignored as a whole: the control manager keeps user 2 and the
        // label keeps its name.
        push(S::CURRENT_USER, "6"); // no such user
        m_unit.sync();
        QCOMPARE(cm().user(), 2);
        QCOMPARE(userShown(), QStringLiteral("Dr Okafor"));

        push(S::DEFAULT_USER, "6"); // the last user stays
        // Still 0 after the two pushes above: values coming from the control manager don't count
        // as writes, just those the front end makes.
        QCOMPARE(m_unit.writesOf(S::CURRENT_USER), 0);
        // A default user that exists becomes the current one: the window writes the index 0 back,
        // once, and shows that preset's name.
        push(S::DEFAULT_USER, "0");
        QCOMPARE(m_unit.writtenValues(S::CURRENT_USER), QList<QByteArray>{"0"});
        QCOMPARE(userShown(), QStringLiteral("Dr Lund"));

        // A renamed user shows at once.
        push(S::PRESET_0, "Dr Lund-Berg");
        QCOMPARE(userShown(), QStringLiteral("Dr Lund-Berg"));
    }

    // Goes through the time-out's cases in turn: a key press lights the keys and starts the timer,
    // the time-out darkens them, "Off" disables both, and a new time-out starts the timer again.
    void keyboardBacklight()
    {
        QTimer *timer = backlightTimer();
        QVERIFY(timer);
        push(S::KEYBOARD_BACKLIGHT, "0");
        pressKey(KeyContainer::Key_Auto);
        QCOMPARE(Settings::value(S::KEYBOARD_BACKLIGHT).toInt(), 1);
        QVERIFY(timer->isActive());
        // Called directly instead of waiting the 30 s for the timer.
        m_window->keyboardTimeout();
        QCOMPARE(Settings::value(S::KEYBOARD_BACKLIGHT).toInt(), 0);

        // Without a digit in the text the interval is 0, which means no time-out: the timer stops,
        // and the key press below neither lights the keyboard nor starts it.
        push(S::KEYBOARD_BACKLIGHT_TIMEOUT, "Off");
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), 0);
        pressKey(KeyContainer::Key_Auto);
        QCOMPARE(Settings::value(S::KEYBOARD_BACKLIGHT).toInt(), 0);
        QVERIFY(!timer->isActive());

        // The digits are joined across the other characters: 2 and 5 make 25, so 25 s and not 125
        // s.
        push(S::KEYBOARD_BACKLIGHT_TIMEOUT, "2 min 5"); // only the digits count
        QCOMPARE(timer->interval(), 25000);
        // Restores the value from START. The timer runs again although no key press has started it
        // since "Off".
        push(S::KEYBOARD_BACKLIGHT_TIMEOUT, "30 s");
        QCOMPARE(timer->interval(), 30000);
        QVERIFY(timer->isActive());
    }

    // A pointer move over the image keeps the keyboard backlit, as a key
    // does.
    void pointerMoveLightsTheKeyboard()
    {
        // Dark to begin with, so that the 1 checked below can come from the pointer alone.
        push(S::KEYBOARD_BACKLIGHT, "0");
        QTimer *timer = backlightTimer();
        QVERIFY(timer);
        // An earlier test may have left the timer running, and the isActive() check at the end
        // would then prove nothing.
        timer->stop();
        QMouseEvent move(
            QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent() delivers the move before it returns, so the effect can be checked at once.
        QCoreApplication::sendEvent(VideoPane::Instance(), &move);
        QCOMPARE(Settings::value(S::KEYBOARD_BACKLIGHT).toInt(), 1);
        QVERIFY(timer->isActive());
    }

    // Rainforest comes last and so leaves the style as initTestCase() set it.
    void styleRecoloursTheDialogs_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Cobalt") << QStringLiteral("Cobalt");
        QTest::newRow("Graphite") << QStringLiteral("Graphite");
        QTest::newRow("Rainforest") << QStringLiteral("Rainforest");
    }

    void styleRecoloursTheDialogs()
    {
        QFETCH(QString, style);
        push(S::GUI_STYLE, style.toLatin1());
        const OemConfig::GuiStyle expected = OemConfig::Instance()->getGuiStyle(style);
        // Makes sure that the lookup found the style asked for; with some other style returned,
        // the comparisons below could pass without testing this one.
        QCOMPARE(expected.getName(), style);
        QCOMPARE(DialogField::s_translucentBackgroundColor, expected.getTranslucentBackgroundColor());
        QCOMPARE(DialogField::s_backgroundColor, expected.getBackgroundColor());
        QCOMPARE(DialogField::s_textBold, expected.textBold());
        // The on-screen keyboard gets its colour through a style sheet of its own. It has to match
        // the opaque dialog background after the change, so the colour is read after the push.
        const QColor opaque = DialogField::BackgroundColor(DialogField::OPAQUE);
        QCOMPARE(m_window->onscreenKeyboard()->styleSheet(),
            QStringLiteral("background: rgb(%1,%2,%3)").arg(opaque.red()).arg(opaque.green()).arg(opaque.blue()));
    }

    void luaErrorsAreShown()
    {
        // An empty text means no error, so no dialog opens.
        push(S::LUA_ERROR_MESSAGE, "");
        QVERIFY(onTop<HomeMenu>());
        push(S::LUA_ERROR_MESSAGE, "probe.lua:12: bad argument");
        QCOMPARE(messageOnTop(), QStringLiteral("probe.lua:12: bad argument"));
    }

    void clinicBannerIsRenderedForTheUnit()
    {
        push(S::CLINIC_NAME, "Hill Farm Practice");
        QCOMPARE(
            VideoPane::Instance()->drawing.findDrawing<ClinicDrawing>()->text(), QStringLiteral("Hill Farm Practice"));
        const QFileInfo file(DeviceRoot::path(QStringLiteral("/tmp/clinicname.jpg")));
        // The file holds four bytes for each pixel of a strip as wide as the screen and as high as
        // the bottom bar, whatever its extension says. A change to either dimension changes the
        // expected size with it.
        QCOMPARE(file.size(), qint64(Veltrin::getScreenWidth()) * Veltrin::getBottomMenuBarHeight() * 4);
        // One push must lead to one request to reload the banner.
        QCOMPARE(sentCount(T::CTL_MSG_REFRESH_CLINIC_NAME), 1);
    }

    void fullScreenHidesTheBars()
    {
        push(S::FULLSCREEN, "1");
        // isHidden() tells whether the bar itself was hidden, independent of whether its parent
        // window is on screen.
        QVERIFY(SideBar::Instance(nullptr)->isHidden());
        QVERIFY(m_window->getTopBar()->isHidden());
        QVERIFY(bar()->isHidden());
        push(S::FULLSCREEN, "0");
        QVERIFY(!SideBar::Instance(nullptr)->isHidden());
        QVERIFY(!m_window->getTopBar()->isHidden());
        QVERIFY(!bar()->isHidden());
    }

    void rfidTags()
    {
        // Nothing is left of this tag once its punctuation is dropped, so it counts as empty: an
        // error is shown and neither the tag nor the patient is written.
        m_window->newRfidTag(QStringLiteral("--!?"));
        QCOMPARE(
            messageOnTop(), QStringLiteral("Invalid Empty RFID Tag received.\n\nPlease ensure the tag is programmed."));
        QCOMPARE(dynamic_cast<SmartDialog *>(bar()->ActiveHandler())->title(), QStringLiteral("ERROR!"));
        QCOMPARE(m_unit.writesOf(S::NEW_RFID_TAG), 0);
        QCOMPARE(m_unit.writesOf(S::PATIENT_KEY), 0);

        // An unknown animal: the patient search opens with its tag over what
        // is up, which stays: the message is still to be read.
        m_window->newRfidTag(QStringLiteral("982 000-123;4"));
        QVERIFY(onTop<PatientDialog>());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")),
            QStringList{QStringLiteral("Invalid Empty RFID Tag received.\n\nPlease ensure the tag is programmed.")});
        // The hyphen and the semicolon are dropped and the space stays: "982 000-123;4" becomes
        // "982 0001234".
        QCOMPARE(m_unit.writtenValues(S::NEW_RFID_TAG), QList<QByteArray>{"982 0001234"});
        // With the search open the next tag is left to it.
        m_window->newRfidTag(QStringLiteral("77"));
        // The total is still the one write of the tag before, so "77" was not written by the
        // window.
        QCOMPARE(m_unit.writesOf(S::NEW_RFID_TAG), 1);
    }

    void rfidFromTheReaderAndTheUnit()
    {
        // Brings up the Bluetooth service. The wait below is needed before a tag can be pushed,
        // since the daemon has to have heard from the front end first.
        m_window->delayedStartup();
        // Bluetooth was switched on: the daemon knows the front end now.
        QVERIFY(m_daemon.waitForReceived(1));
        QCOMPARE(m_daemon.pushRfid(""), CPF_OK);
        QTRY_COMPARE(
            messageOnTop(), QStringLiteral("Invalid Empty RFID Tag received.\n\nPlease ensure the tag is programmed."));

        bar()->DeleteAllMenuHandlers();
        // The second way in: a tag that the unit reports through a setting. It is handled like one
        // given to newRfidTag(), opening the search and being written on as NEW_RFID_TAG.
        push(S::NEW_RFID_TEMP, "A17");
        QVERIFY(onTop<PatientDialog>());
        QCOMPARE(m_unit.writtenValues(S::NEW_RFID_TAG), QList<QByteArray>{"A17"});
    }

    // The counterpart to rfidTags(): a tag found in the database selects its patient instead of
    // opening the search.
    void rfidTagOfAKnownPatientMakesItCurrent()
    {
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        PatientDatabase::reopen();
        // The table is made anew before the insert, so the lookup below works on the one patient
        // of this test.
        PatientDatabase::Recreate();
        PatientInsert rex(QStringLiteral("Rex"), QStringLiteral("Ann"), QString(), QStringLiteral("Canine"), QString(),
            QStringLiteral("AB12"), QString(), QString(), QString());
        QVERIFY2(!rex.hasError(), qPrintable(rex.error()));

        // The punctuation goes before the lookup; the patient becomes current
        // without a dialog.
        m_window->newRfidTag(QStringLiteral("AB-12"));
        QVERIFY(onTop<HomeMenu>());
        // The patient's key is written as decimal text, along with the name and the stored form of
        // the tag, each of them once.
        QCOMPARE(m_unit.writtenValues(S::PATIENT_KEY), QList<QByteArray>{QByteArray::number(rex.idKey())});
        QCOMPARE(m_unit.writtenValues(S::PATIENT_NAME), QList<QByteArray>{"Rex"});
        QCOMPARE(m_unit.writtenValues(S::PATIENT_RFID_TAG), QList<QByteArray>{"AB12"});
        // NEW_RFID_TAG is what hands an unknown tag to the search, so it must stay unwritten here.
        QCOMPARE(m_unit.writesOf(S::NEW_RFID_TAG), 0);
    }

    void fileSharingAfterStart()
    {
        // The script runs detached and records itself when it gets to run,
        // so a call's record may come after a later call's. The window's own
        // call, 10 s after START, may come in between; it reads the same
        // setting. So each step looks for its call among the records made
        // since it began.
        const QString root = DeviceRoot::root();
        // Reads the records afresh at each call, which lets QTRY_VERIFY see a record that is
        // written while it waits.
        const auto smbCalls = [&root] { return sim::StubTool::calls(root, QString::fromLatin1(kSmb)); };
        push(S::SAMBA_ENABLED, "On");
        // The number of records so far. With two of them, mid(2) looks at the third and later
        // ones, so an older "start" can't satisfy the check.
        qsizetype mark = smbCalls().size();
        m_window->sambaAfterTimeout();
        QTRY_VERIFY(smbCalls().mid(mark).contains(QStringList{"start"}));
        push(S::SAMBA_ENABLED, "off");
        // Taken after the setting has changed. A late "start" from the step above may still land
        // behind the mark, but it doesn't match "stop".
        mark = smbCalls().size();
        m_window->sambaAfterTimeout();
        QTRY_VERIFY(smbCalls().mid(mark).contains(QStringList{"stop"}));
    }

    // The mode is matched without regard to case, as the mixed spellings show. WiFi mode needs a
    // network name; direct mode needs a name and a passphrase; "off" doesn't reconnect even with
    // both given.
    void wifiReconnectAfterStart_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QByteArray>("passphrase");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("wifi") << QByteArray("WiFi") << QByteArray("barn") << QByteArray() << true;
        QTest::newRow("wifi without network") << QByteArray("wifi") << QByteArray() << QByteArray() << false;
        QTest::newRow("direct") << QByteArray("Direct") << QByteArray("scanner") << QByteArray("secret1") << true;
        QTest::newRow("direct without passphrase")
            << QByteArray("direct") << QByteArray("scanner") << QByteArray() << false;
        QTest::newRow("off") << QByteArray("off") << QByteArray("barn") << QByteArray("secret1") << false;
    }

    void wifiReconnectAfterStart()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, ssid);
        QFETCH(QByteArray, passphrase);
        QFETCH(bool, reconnects);
        push(S::WIFI_STARTUPRECONNECT, mode);
        // The name goes to the setting of the row's mode and the other one is emptied. Otherwise a
        // name left by an earlier row could arm the reconnect, or hide that the wrong setting is
        // read.
        push(S::WIFI_STARTUPRECONNECT_SSID, mode.toLower() == "wifi" ? ssid : QByteArray());
        push(S::WIFI_DIRECT_SSID, mode.toLower() == "wifi" ? QByteArray() : ssid);
        push(S::WIFI_DIRECT_PASSPHRASE, passphrase);
        push(S::WIFI_DIRECT_IP, "192.168.7.1");
        // Starts after the pushes, so that the text holds the output of the call below and not
        // that of the settings' handlers.
        StdoutCapture capture;
        m_window->wifiAfterTimeout();
        QCOMPARE(capture.text().contains("start-up reconnect armed"), reconnects);
    }
    // Five special names have a banner text. Any number after "Probe Err" is beside the point of
    // this table, which tries 3. The last two rows expect no banner: "no probe" in lower case is
    // taken for the name of a probe.
    void probeBanner_data()
    {
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<QString>("text");
        QTest::newRow("starting") << QByteArray("Startup") << QStringLiteral("Initializing Probe");
        QTest::newRow("none") << QByteArray("No Probe") << QStringLiteral("No Probe Detected");
        QTest::newRow("unknown") << QByteArray("Probe Err 3") << QStringLiteral("Unrecognized Probe Detected.");
        QTest::newRow("uninitialised") << QByteArray("Uninit") << QStringLiteral("Uninitialized Probe Detected.");
        QTest::newRow("bad connection") << QByteArray("Bad Conn") << QStringLiteral("Bad Probe Connection");
        QTest::newRow("a probe") << QByteArray("L7-4") << QString();
        QTest::newRow("case matters") << QByteArray("no probe") << QString();
    }

    void probeBanner()
    {
        QFETCH(QByteArray, probe);
        QFETCH(QString, text);
        StdoutCapture capture;
        cm().changeProbe(probe);
        QVERIFY(awaitPushes(m_unit));
        // The line break at the end pins the whole name, so a longer name that merely begins with
        // this one would fail.
        QVERIFY(capture.text().contains("TRACE: Probe name change received. " + probe + '\n'));
        ProbeDrawing *drawing = ::banner();
        QCOMPARE(drawing->text(), text);
        QCOMPARE(drawing->visible(), !text.isEmpty());
        // The banner has its size of 600 by 120 while it has a text, and shrinks to nothing
        // without one.
        QCOMPARE(drawing->size(), text.isEmpty() ? QSize(0, 0) : QSize(600, 120));
        // A working probe hides the banner at once, before any timer, and is also the state the
        // next row starts from.
        cm().changeProbe("C5-2");
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(!drawing->visible());
    }

    // Last: the banner's timers of these tests run out during it.
    void homeMenuReturnsWhenAProbeCameMeanwhile()
    {
        cm().changeProbe("No Probe");
        QVERIFY(awaitPushes(m_unit));
        (new PatientDialog)->Install(-1, true);
        // Stands for the time-out arriving while the probe is still missing. The home menu must
        // not replace the dialog then.
        m_window->hideNoProbe(); // still no probe: the stack stays
        QVERIFY(onTop<PatientDialog>());

        cm().changeProbe("C5-2");
        QVERIFY(awaitPushes(m_unit));
        // The new probe alone doesn't touch the stack: the dialog is still on top right after the
        // push. The home menu returns later, by the timer, and the wait below allows it 5 s.
        QVERIFY(onTop<PatientDialog>());
        QTRY_VERIFY_WITH_TIMEOUT(onTop<HomeMenu>(), 5000);
        // The dialog was removed and not just covered.
        QCOMPARE(bar()->handlerCount(), 1);
    }
};

// As the window runs in the program's own application class, QTEST_MAIN can't be used. The
// application has to exist before the test object, whose members include the daemon and the unit.
int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestWindowFollowers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfollowers.moc"
