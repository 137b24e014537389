// The "Bluetooth" page of the built QtFrontEnd, driven from outside: from
// the home menu, Setup and Bluetooth open the page, and its switch going to
// on (the setting pushed by the control manager) asks the Bluetooth daemon's
// stand-in to switch the radio on. Keys come
// through the hardware monitor's port 5678.
#include "BluetoothDaemonSim.h"
#include "FrontEndOnUnit.h"
#include "HardwareMonitorSim.h"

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

class TestBluetoothEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<FrontEndOnUnit> m_run;
    sim::BluetoothDaemonSim m_daemon;

    bool press(int key) { return m_run->press(key); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_bluetooth_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        QCOMPARE(m_daemon.start(), CPF_OK);
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.controlManager().setValue(Cfg_Settings::BT_ENABLED, "Off");
        QVERIFY2(m_run->start(), m_run->why());
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run && m_run->frontEnd.running())
            m_run->end();
        m_daemon.stop();
    }

    void switchingOnReachesTheDaemon()
    {
        QVERIFY(press(kHome));
        QVERIFY(press(kSetup));
        // Whatever the front end said to the daemon at start-up is past.
        QTest::qWait(500);
        m_daemon.clearReceived();
        QVERIFY(press(kBluetooth));
        QTest::qWait(500);
        // Opening the page switches nothing.
        QCOMPARE(requestsOf(m_daemon, BT_MSG_ENABLE), 0);
        // The page's switch follows the setting to on, and the page
        // switches the radio on.
        m_run->unit.controlManager().setValue(Cfg_Settings::BT_ENABLED, "On");
        m_run->unit.controlManager().pushValue(Cfg_Settings::BT_ENABLED);
        QTRY_VERIFY_WITH_TIMEOUT(requestsOf(m_daemon, BT_MSG_ENABLE) == 1, 10000);
        // Only the page switches off: the start-up never does.
        QCOMPARE(m_daemon.switchOffRequests(), 0);
        QTest::qWait(6500); // the drivers' progress dialog
        m_run->unit.controlManager().setValue(Cfg_Settings::BT_ENABLED, "Off");
        m_run->unit.controlManager().pushValue(Cfg_Settings::BT_ENABLED);
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon.switchOffRequests(), 1, 10000);
    }
};

QTEST_MAIN(TestBluetoothEndToEnd)
#include "tst_bluetooth_e2e.moc"
