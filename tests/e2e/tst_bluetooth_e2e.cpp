// The "Bluetooth" page of the built QtFrontEnd, driven from outside: from
// the home menu, Setup and Bluetooth open the page, and its switch, moved on
// with Left, asks the Bluetooth daemon's stand-in to switch the radio on,
// and moved off with Right, to switch it off. Keys come through the hardware
// monitor's port 5678.
#include "BluetoothDaemonSim.h"
#include "EndToEndTest.h"

#include <QTest>

#include <memory>

namespace {
using namespace e2e;

// The ZOL3 model's one row of seven soft keys.
constexpr int kF1 = Qt::Key_F1;
constexpr int kHome = Qt::Key_Home;
// Super menu: Options, Setup, ...; Setup: USB, Bluetooth, Wifi, ...
constexpr int kSetup = kF1 + 1;
constexpr int kBluetooth = kF1 + 1;

int requestsOf(const sim::BluetoothDaemonSim &daemon, BT_MsgType kind)
{
    int count = 0;
    for (const auto &r : daemon.received())
        count += r.msg.payload().msgType == kind ? 1 : 0;
    return count;
}
} // namespace

class TestBluetoothEndToEnd : public EndToEndTest
{
    Q_OBJECT

    sim::BluetoothDaemonSim m_daemon;

    qsizetype confirmations() const { return m_run->unit.sounds().count(AUDIO_CONFIRM); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_bluetooth_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        QCOMPARE(m_daemon.start(), CPF_OK);
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        cm().setValue(Cfg_Settings::BT_ENABLED, "Off");
        QVERIFY2(m_run->start(), m_run->why());
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run && m_run->frontEnd.running())
            m_run->end();
        m_daemon.stop();
    }

    void switchingOnAndOffReachesTheDaemon()
    {
        // Whatever the front end tells the daemon at start, its delayed
        // start-up included, is past.
        QVERIFY(m_run->waitForDelayedStartup());
        QVERIFY(press(kHome));
        QVERIFY(press(kSetup));
        m_daemon.clearReceived();
        QVERIFY(press(kBluetooth));
        // Opening the page switches nothing: the key that built it has been
        // handled, the switch loaded with the setting.
        QCOMPARE(requestsOf(m_daemon, BT_MSG_ENABLE), 0);

        // The switch has the focus, "On" on its left: Left moves it on, the
        // setting is written, and the page switches the radio on.
        const qsizetype before = confirmations();
        QVERIFY(press(Qt::Key_Left));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(Cfg_Settings::BT_ENABLED, "On"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(requestsOf(m_daemon, BT_MSG_ENABLE) > 0, 10000);
        // Only the page switches off: the start-up never does.
        QCOMPARE(m_daemon.switchOffRequests(), 0);
        // The drivers' progress dialog takes every key until it ends, with
        // the confirmation sound.
        QTRY_VERIFY_WITH_TIMEOUT(confirmations() > before, 30000);
        QVERIFY(m_run->unit.waitQuiet());

        // Right moves it off again, and the page switches the radio off.
        QVERIFY(press(Qt::Key_Right));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(Cfg_Settings::BT_ENABLED, "Off"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon.switchOffRequests(), 1, 10000);
        // One request to switch on in all: the page's.
        QCOMPARE(requestsOf(m_daemon, BT_MSG_ENABLE), 1);
    }
};

QTEST_MAIN(TestBluetoothEndToEnd)
#include "tst_bluetooth_e2e.moc"
