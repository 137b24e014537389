// The WiFi dialog of the built QtFrontEnd, driven from outside: from the
// home menu, Setup and Wifi open the dialog (the manager then stops the
// supplicant, since the unit is not connected), and choosing WiFi loads the
// radio's driver and brings "wlan0" up, all through the recording stubs
// under the unit's device root. Keys come through the hardware monitor's
// port 5678. Then a unit started again rejoins a network whose name is not
// ASCII, which the supplicant's files name in hex.
#include "EndToEndTest.h"

#include "StubTool.h"
#include "WirelessSim.h"

#include <QFile>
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

    // The network joined last, "Scheune Süd", is in the main supplicant file
    // in hex as the unit writes it; ten seconds after start the unit joins it
    // again, through the stand-in of the supplicant reading that form.
    void rejoiningANetworkWithANonAsciiName()
    {
        QCOMPARE(m_run->end(), 0);
        // The reconnect's steps at their own pace: a shortened cut-off could
        // end it on a loaded machine before it joins.
        qputenv("VELTRIN_WIFI_TIME_PERCENT", "100");
        // The unit before goes first: its device root gives back the
        // environment it found.
        m_run.reset();
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_root = m_run->unit.path(QString());
        const sim::WirelessSim radio(m_root);
        QVERIFY(radio.install());
        const QByteArray name = "Scheune S\xc3\xbc"
                                "d";
        QVERIFY(radio.addNetwork(QStringLiteral("Barn"), true, 75, QStringLiteral("barn-pass-1")));
        QVERIFY(radio.addNetwork(name, true, 60, QByteArray("scheune-pass")));
        QFile file(m_root + QStringLiteral("/etc/wpa_supplicant.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\n"
                   "network={\n\tssid=\"Barn\"\n\tpsk=\"barn-pass-1\"\n\tkey_mgmt=WPA-PSK\n\tauth_alg=OPEN\n}\n\n"
                   "network={\n\tssid="
            + name.toHex() + "\n\tpsk=\"scheune-pass\"\n\tkey_mgmt=WPA-PSK\n\tauth_alg=OPEN\n\tpriority=1\n}\n\n");
        file.close();
        cm().setValue(Cfg_Settings::WIFI_ENABLED, "Off");
        cm().setValue(Cfg_Settings::WIFI_STARTUPRECONNECT, "wifi");
        cm().setValue(Cfg_Settings::WIFI_STARTUPRECONNECT_SSID, name);
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(called({"/usr/local/etc/wpa_supplicant", "restart"}), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(radio.link().value(0), name, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(Cfg_Settings::WIFI_SSID, name), 30000);
        // Sent after the network's name, in a datagram of its own.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(Cfg_Settings::WIFI_CONNECTED, "ON"), 30000);
        QFile primary(m_root + QStringLiteral("/tmp/wpa_supplicant.primary.conf"));
        QVERIFY(primary.open(QIODevice::ReadOnly));
        QVERIFY(primary.readAll().contains("\tssid=" + name.toHex() + "\n"));
    }
};

QTEST_MAIN(TestWifiEndToEnd)
#include "tst_wifi_e2e.moc"
