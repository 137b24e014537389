// The WiFi dialog of the built QtFrontEnd, driven from outside: from the
// home menu, Setup and Wifi open the dialog (the manager then stops the
// supplicant, since the unit is not connected), and choosing WiFi loads the
// radio's driver and brings "wlan0" up, all through the recording stubs
// under the unit's device root. Keys come through the hardware monitor's
// port 5678.
#include "EndToEndTest.h"

#include "StubTool.h"
#include "WirelessSim.h"

#include <QTest>

#include <memory>

namespace {
using namespace e2e;

// The ZOL3 model's one row of seven soft keys.
constexpr int kF1 = Qt::Key_F1;
constexpr int kHome = Qt::Key_Home;
// Super menu: Options, Setup, ...; Setup: USB, Bluetooth, Wifi, ...
constexpr int kSetup = kF1 + 1;
constexpr int kWifi = kF1 + 2;

const QString kWl18xx = QStringLiteral("/lib/modules/2.6.37/updates/drivers/net/wireless/ti/wl18xx/wl18xx.ko");
} // namespace

class TestWifiEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QString m_root;

    bool called(const QStringList &call) const { return sim::StubTool::sequence(m_root).contains(call); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_wifi_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        qputenv("VELTRIN_WIFI_TIME_PERCENT", "10");
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_root = m_run->unit.path(QString());
        const sim::WirelessSim radio(m_root);
        QVERIFY(radio.install());
        QVERIFY(radio.addNetwork(QStringLiteral("Barn"), true, 75, QStringLiteral("barn-pass-1")));
        cm().setValue(Cfg_Settings::WIFI_ENABLED, "Off");
        QVERIFY2(m_run->start(), m_run->why());
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run && m_run->frontEnd.running())
            m_run->end();
    }

    void choosingWifiLoadsTheDriver()
    {
        QVERIFY(press(kHome));
        QVERIFY(press(kSetup));
        QVERIFY(press(kWifi));
        // The dialog is up: the manager stops the supplicant of a unit that
        // is not connected.
        QTRY_VERIFY_WITH_TIMEOUT(called({"/usr/local/etc/wpa_supplicant", "stop"}), 20000);
        QVERIFY(!called({"/sbin/insmod", kWl18xx}));
        // The mode row has the focus: Off to WiFi.
        QVERIFY(press(Qt::Key_Right));
        QTRY_VERIFY_WITH_TIMEOUT(called({"/sbin/insmod", kWl18xx}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(called({"/sbin/ifconfig", "wlan0", "up"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(Cfg_Settings::WIFI_ENABLED, "WiFi"), 10000);
    }
};

QTEST_MAIN(TestWifiEndToEnd)
#include "tst_wifi_e2e.moc"
