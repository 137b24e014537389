// The keypad window's input: the application-wide key filter with the step of
// a held key, the on-screen keyboard's hold on the keys, and the hardware
// monitor's datagrams on its port. A window of the test stands in for the
// main window's key dispatcher and freeze, save and reset operations.

#include "Catchup.h"
#include "FrontEndTest.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "HardwareMonitorSim.h"
#include "KeyContainer.h"
#include "MainWindowWithKeypad.h"
#include "OnscreenKeyboard.h"
#include "MyDialog.h"
#include "Settings.h"
#include "SmartDialog.h"
#include "StdoutCapture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {
using T = Ctl_MsgTypes;

class KeypadWindow : public MainWindowWithKeypad
{
public:
    struct Dispatch {
        int key;
        int step;
    };
    QList<Dispatch> dispatched;
    QList<int> freezes;
    int saves = 0;
    int resets = 0;

    bool HandleKeyPresses(QWidget *, QKeyEvent *event, int step) override
    {
        dispatched.append({event->key(), step});
        // Home is always taken, as by the main window's dispatcher (it
        // resets the view); a key left untaken goes on to the receiver's
        // parents, each delivery passing the filter again.
        return event->key() == KeyContainer::Key_Super;
    }
    bool handleFreezeButtonPress(int freeze) override
    {
        freezes.append(freeze);
        return true;
    }
    void handleSave() override { ++saves; }
    void resetView() override { ++resets; }
};

// What reaches a widget.
class KeyTarget : public QWidget
{
public:
    QList<QPair<QEvent::Type, QString>> seen;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { record(event); }
    void keyReleaseEvent(QKeyEvent *event) override { record(event); }

private:
    void record(QKeyEvent *event)
    {
        seen.append({event->type(), event->text()});
        keys.append(event->key());
    }
};

// As the keypad's keys arrive: through the focus window, which Qt hands each
// key first and then, nested, to its focus widget.
void press(int key, bool autoRepeat = false)
{
    pressKey(key, QString(), Qt::NoModifier, autoRepeat);
}
} // namespace

class TestKeypadWindow : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    KeypadWindow *m_window = nullptr;
    KeyTarget *m_target = nullptr;
    // Sends to the port the window chose.
    std::unique_ptr<sim::HardwareMonitorSim> m_monitor;
    // The probe's interrupt words the control manager answers next.
    int m_probeRegister = 0;
    int m_probeInterrupt = 0;

    // Sends a probe-interrupt record with these words and waits until the
    // keypad window has asked for them.
    void probeRecord(int reg, int interrupt)
    {
        m_probeRegister = reg;
        m_probeInterrupt = interrupt;
        m_unit.clearReceived();
        QVERIFY(m_monitor->sendRecord(MainWindowWithKeypad::RECORD_PROBE_INTERRUPT, 0));
        QTRY_VERIFY(m_unit.controlManager().receivedKinds().contains(T::CTL_MSG_CHECK_PROBE_REGISTER));
        // The window handles the answer before its next datagram: a lid
        // record behind it marks the end.
        syncRecords();
    }

    // Every datagram sent so far has been handled when this returns.
    void syncRecords()
    {
        const bool open = !Settings::value(Cfg_Settings::LID_OPEN).toBool();
        QVERIFY(m_monitor->sendRecord(MainWindowWithKeypad::RECORD_LID, open ? 0 : 1));
        QTRY_COMPARE(Settings::value(Cfg_Settings::LID_OPEN).toBool(), open);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_unit.controlManager().setHandler(T::CTL_MSG_CHECK_PROBE_REGISTER, [this](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            Ctl_Args::encode(Ctl_Args::ProbeInterrupts{m_probeRegister, m_probeInterrupt}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
        m_window = new KeypadWindow;
        QVERIFY(m_window->hardwareMonitorLink()->isListening());
        m_monitor = std::make_unique<sim::HardwareMonitorSim>(m_window->hardwareMonitorLink()->port());
        m_target = new KeyTarget;
        m_target->resize(200, 100);
    }

    void cleanupTestCase()
    {
        delete m_target;
        delete m_window;
    }

    void init()
    {
        m_window->dispatched.clear();
        m_window->freezes.clear();
        m_window->saves = 0;
        m_window->resets = 0;
        m_target->seen.clear();
        m_target->keys.clear();
        QVERIFY(showActive(m_target));
        m_target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_target);
    }

    void heldKeyStepsUp()
    {
        press(KeyContainer::Key_DepthPlus);
        for (int i = 0; i < 59; ++i)
            press(KeyContainer::Key_DepthPlus, true);
        press(KeyContainer::Key_DepthPlus);
        QCOMPARE(m_window->dispatched.size(), 61);
        // Press n of the run (1-based) is dispatched with step
        // max(1, min(n / 5, 10)); a fresh press starts again.
        const QList<QPair<int, int>> expected = {
            {1, 1}, {9, 1}, {10, 2}, {14, 2}, {15, 3}, {49, 9}, {50, 10}, {60, 10}, {61, 1}};
        for (const auto &[n, step] : expected)
            QCOMPARE(m_window->dispatched.at(n - 1).step, step);
        QCOMPARE(m_window->dispatched.first().key, int(KeyContainer::Key_DepthPlus));
    }

    void onscreenKeyboardHoldsEveryKeyButHome()
    {
        QLineEdit editor;
        OnscreenKeyboard *keyboard = m_window->onscreenKeyboard();
        keyboard->updatePosition(&editor);
        QVERIFY(keyboard->isVisible());

        press(KeyContainer::Key_DepthPlus);
        press(Qt::Key_Up);
        QVERIFY(m_window->dispatched.isEmpty());

        press(KeyContainer::Key_Super);
        QVERIFY(!keyboard->isVisible());
        QCOMPARE(m_window->dispatched.size(), 1);
        QCOMPARE(m_window->dispatched.first().key, int(KeyContainer::Key_Super));
        QCOMPARE(m_window->dispatched.first().step, 1);
    }

    void keyCodesArePressedAndReleasedOnTheFocusWidget()
    {
        QVERIFY(m_monitor->sendKey(KeyContainer::Key_Freeze));
        QVERIFY(m_monitor->sendKey('A'));
        QTRY_COMPARE(m_target->seen.size(), 4);
        QCOMPARE(m_target->keys, QList<int>({KeyContainer::Key_Freeze, KeyContainer::Key_Freeze, 'A', 'A'}));
        QCOMPARE(m_target->seen.at(0).first, QEvent::KeyPress);
        QCOMPARE(m_target->seen.at(1).first, QEvent::KeyRelease);
        // The text is the key code as a lower-case character; a device key
        // whose code is no character (the freeze key is Qt's F17) carries
        // none, so that it types nothing into the field with the focus.
        QCOMPARE(m_target->seen.at(2).second, QStringLiteral("a"));
        QCOMPARE(m_target->seen.at(0).second, QString());
        // The presses went through the key filter like the keypad's own.
        QCOMPARE(m_window->dispatched.size(), 2);
    }

    // A dialog just opened is on top before the window system makes its
    // window active: a key code arriving then is the dialog's, not the
    // widget's under it.
    void keyCodesGoToTheDialogOnTopBeforeItsWindowIsActive()
    {
        auto *dialog = new SmartDialog(QStringLiteral("Keys"), DialogField::OPAQUE, false, true);
        QVERIFY(dialog->Install(-1, false));
        auto *inDialog = new KeyTarget;
        inDialog->setFocusPolicy(Qt::StrongFocus);
        dialog->dialogWindow()->addToLayout(inDialog);
        inDialog->show();
        inDialog->setFocus();
        // The window under it still holds the focus.
        QVERIFY(showActive(m_target));
        m_target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_target);
        QVERIFY(dialog->dialogWindow()->isVisible());
        QCOMPARE(dialog->dialogWindow()->focusWidget(), inDialog);

        QVERIFY(m_monitor->sendKey('A'));
        QTRY_COMPARE(inDialog->keys, QList<int>({'A', 'A'}));
        QVERIFY(m_target->keys.isEmpty());

        // Once the dialog is gone, keys go to the focus widget again.
        ButtonBar::Instance()->DeleteHandlers<SmartDialog>(true);
        drainDeletes();
        QVERIFY(m_monitor->sendKey('B'));
        QTRY_COMPARE(m_target->keys, QList<int>({'B', 'B'}));
    }

    void lidRecordIsOpenOnlyForZero_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("open");
        QTest::newRow("0 open") << 0 << true;
        QTest::newRow("1 closed") << 1 << false;
        QTest::newRow("0 open again") << 0 << true;
        QTest::newRow("2 closed") << 2 << false;
    }

    void lidRecordIsOpenOnlyForZero()
    {
        QFETCH(int, value);
        QFETCH(bool, open);
        QVERIFY(m_monitor->sendRecord(MainWindowWithKeypad::RECORD_LID, value));
        QTRY_COMPARE(Settings::value(Cfg_Settings::LID_OPEN).toBool(), open);
    }

    void unknownRecordsAndSizesAreLogged()
    {
        StdoutCapture capture;
        QVERIFY(m_monitor->sendRecord(6, 1));
        QVERIFY(m_monitor->sendRecord(22, 2));
        QVERIFY(m_monitor->sendRecord(-1, 3));
        QVERIFY(m_monitor->sendRecord(10, 4)); // reserved: silent
        QVERIFY(m_monitor->sendRecord(19, 5));
        QVERIFY(m_monitor->sendRaw(QByteArray(12, '\0')));
        QVERIFY(m_monitor->sendRaw(QByteArray(2, '\0')));
        syncRecords();
        const QByteArray text = capture.text();
        QVERIFY2(text.contains("UDP DATA 0x00000001 from unknown sender 0x00000006"), text);
        QVERIFY(text.contains("UDP DATA 0x00000002 from unknown sender 0x00000016"));
        QVERIFY(text.contains("UDP DATA 0x00000003 from unknown sender 0xFFFFFFFF"));
        QCOMPARE(text.count("from unknown sender"), 3);
        QVERIFY(text.contains("udpSocket->readDatagram() returned 12 bytes, expected 4 or 8"));
        QVERIFY(text.contains("udpSocket->readDatagram() returned 2 bytes, expected 4 or 8"));
    }

    void probeButtonFreezesAndHeldSaves()
    {
        m_unit.controlManager().setValue(Cfg_Settings::PROBE_FREEZE_DISABLE, "Off", true);
        QTRY_COMPARE(Settings::value(Cfg_Settings::PROBE_FREEZE_DISABLE).toString(), QStringLiteral("Off"));

        probeRecord(3, 4); // pressed on a live image: freeze
        QCOMPARE(m_window->freezes, QList<int>{1});
        probeRecord(3, 4); // still held: ignored
        QCOMPARE(m_window->freezes, QList<int>{1});
        // Held on for 1.5 s: saved.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->saves, 1, 5000);

        probeRecord(0, 8); // released: the next press counts again
        probeRecord(3, 4);
        QCOMPARE(m_window->freezes, QList<int>({1, 1}));
        probeRecord(0, 8);
        QCOMPARE(m_window->resets, 0);
    }

    void probeConnectionResetsTheViewWhateverTheButtonSetting()
    {
        m_unit.controlManager().setValue(Cfg_Settings::PROBE_FREEZE_DISABLE, "On", true);
        QTRY_COMPARE(Settings::value(Cfg_Settings::PROBE_FREEZE_DISABLE).toString(), QStringLiteral("On"));
        probeRecord(3, 4); // the button is switched off
        probeRecord(0, 8);
        QVERIFY(m_window->freezes.isEmpty());
        probeRecord(0, 1); // a probe connected
        QCOMPARE(m_window->resets, 1);
    }
};

QTEST_MAIN(TestKeypadWindow)
#include "tst_keypadwindow.moc"
