// The hardware-test menu of the built QtFrontEnd, driven only through the
// hardware monitor's port 5678: the hidden development sequence, then
// "Hardware". "Wireless" asks before it switches Bluetooth off (each entry
// switches it off again), and the radio tests behind it run their tools
// under the device root. "Audio" sets the stand-in codec's controls and its
// buttons reach the control manager; "Probe" reads the probe's record and
// Save writes it back.
#include "EndToEndTest.h"

#include "AudioSim.h"
#include "BluetoothDaemonSim.h"
#include "ProbeRecordSim.h"
#include "RadioTestSim.h"

#include <QFile>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;

// The ZOL3 model's one row of seven soft keys; Back is the last.
constexpr int kF1 = Qt::Key_F1;
constexpr int kBack = kF1 + 6;
constexpr int kHardware = kF1 + 5;
// Hardware: Wireless, Power, Battery, Audio, Probe, Keyboard.
constexpr int kWireless = kF1;
constexpr int kAudio = kF1 + 3;
constexpr int kProbe = kF1 + 4;
// The question's answers: "Yes" in slot 0.
constexpr int kYes = kF1;
// Wireless development: TxTests, RxTests, BtTxTests, BtRxTests.
constexpr int kTxTests = kF1;
constexpr int kBtRxTests = kF1 + 3;
// The probe dialog's own key.
constexpr int kSave = kF1;
} // namespace

class TestHardwareTestEndToEnd : public EndToEndTest
{
    Q_OBJECT

    sim::BluetoothDaemonSim m_daemon;
    QString m_root;

    // Home, the hidden sequence, then "Hardware". Each test ends below the
    // home menu, since Home on the home menu itself goes on to the super
    // menu.
    bool openHardwareMenu()
    {
        return pressAll({Qt::Key_Home, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return, kHardware});
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_hwtest_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        // The radio tests' pauses, a tenth of the device's.
        qputenv("VELTRIN_RADIO_TIME_PERCENT", "10");
        QCOMPARE(m_daemon.start(), CPF_OK);
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_root = m_run->unit.path(QString());
        QVERIFY(sim::RadioTestSim(m_root).install());
        QVERIFY(cm().audio().install());
        // The front end's ALSA default is the stand-in codec and the null PCM.
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(cm().audio().configPath()));
        QVERIFY2(m_run->start(), m_run->why());
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(press(Qt::Key_Home));
    }

    void cleanupTestCase()
    {
        if (m_run && m_run->frontEnd.running())
            m_run->end();
        m_daemon.stop();
        qunsetenv("ALSA_CONFIG_PATH");
    }

    void wirelessSwitchesBluetoothOffOnEveryEntryAndRunsTheRadioTools()
    {
        const sim::RadioTestSim radio(m_root);
        QVERIFY(openHardwareMenu());
        const int before = m_daemon.switchOffRequests();
        QVERIFY(pressAll({kWireless, kYes}));
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon.switchOffRequests(), before + 1, 10000);

        // Bluetooth receive: Type, Mode, then the start button; Standard's
        // rows in their order.
        QVERIFY(press(kBtRxTests));
        QVERIFY(press(Qt::Key_Down, 3));
        QVERIFY(press(Qt::Key_Return));
        const QStringList standard{QStringLiteral("0x3f 0x10c 0x00 0x00 0xff 0xff 0xff 0xff 0xff 0x64"),
            QStringLiteral("0x01 0x001 0x33 0x8b 0xe9 0x04 0x00"),
            QStringLiteral("0x3f 0x01fb 0x01 0xff 0x00 0x00 0x00 0x00 0x01"),
            QStringLiteral("0x3f 0x01cb 0x62 0x09 0x01 0x01"),
            QStringLiteral(
                "0x3f 0x18B 0x00 0x00 0x22 0x22 0x22 0x22 0x22 0x22 0x01 0x01 0x1b 0x00 0xe8 0x03 0xff 0x01 0x01")};
        QTRY_COMPARE_WITH_TIMEOUT(radio.hciCommands().mid(0, 5), standard, 15000);
        // Back stops the test and closes the dialog.
        QVERIFY(press(kBack));
        QTRY_VERIFY_WITH_TIMEOUT(radio.hciCommands().contains(QStringLiteral("0x08 0x001f")), 10000);

        // WiFi transmit as opened: the start button is the last row, one Up
        // from the first (the rows wrap).
        QVERIFY(press(kTxTests));
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(press(Qt::Key_Return));
        QTRY_COMPARE_WITH_TIMEOUT(radio.txTestCalls().size(), 1, 15000);
        QCOMPARE(radio.txTestCalls().at(0),
            (QStringList{"1", "0", "0", "0", "17300", "400", "0", "0", "0", "0", "\"11:22:33:44:55:66\"",
                "\"aa:bb:cc:dd:ee:ff\""}));
        QVERIFY(press(kBack));

        // Back to the hardware-test menu and in again: one more switch-off.
        QVERIFY(press(kBack));
        QVERIFY(pressAll({kWireless, kYes}));
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon.switchOffRequests(), before + 2, 10000);
    }

    void audioSetsTheCodecAndReachesTheControlManager()
    {
        QFile::remove(cm().audio().mixerRecordPath());
        QVERIFY(openHardwareMenu());
        QVERIFY(press(kAudio));
        // Opening sets the codec's defaults through the stand-in codec.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cm().audio().mixerRecordPath()), 10000);
        QFile record(cm().audio().mixerRecordPath());
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArray lines = record.readAll();
        QVERIFY2(lines.contains("Speaker Analog Playback Volume"), lines.constData());

        // The four button rows come last: four Ups from the first row reach
        // the recording button.
        QVERIFY(press(Qt::Key_Up, 4));
        QVERIFY(press(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(!cm().audio().recorded().isEmpty(), 10000);
        QVERIFY(cm().audio().recording());
        // Leaving the dialog stops the recording it started.
        QVERIFY(press(kBack));
        QTRY_VERIFY_WITH_TIMEOUT(!cm().audio().recording(), 10000);
    }

    void probeReadsAndWritesTheRecord()
    {
        const qsizetype before = cm().probeRecord().writes().size();
        QVERIFY(openHardwareMenu());
        QVERIFY(press(kProbe));
        QVERIFY(press(kSave));
        QTRY_COMPARE_WITH_TIMEOUT(cm().probeRecord().writes().size(), before + 1, 10000);
    }
};

QTEST_MAIN(TestHardwareTestEndToEnd)
#include "tst_hwtest_e2e.moc"
