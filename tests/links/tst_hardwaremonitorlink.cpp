// The hardware monitor's link on its own: key codes, every status record and
// what it means, malformed datagrams, and the way back to the monitor.

#include "HardwareMonitorLink.h"
#include "HardwareMonitorSim.h"
#include "SignalRecorder.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using L = HardwareMonitorLink;

// Builds a datagram's payload: each value becomes four bytes, lowest byte first whatever the
// host's own order, so words({-2}) gives FE FF FF FF. One word makes a key code datagram, two make
// a record of id and value.
QByteArray words(std::initializer_list<qint32> values)
{
    QByteArray bytes;
    for (qint32 value : values) {
        char word[4];
        qToLittleEndian(value, word);
        bytes.append(word, 4);
    }
    return bytes;
}

// Each test drives a real link over its UDP port. The simulated monitor sends, the recorder turns
// the link's signals into text such as "lidChanged(true)", and the tests compare that text, or the
// lines logged to stdout, with what they expect.
class TestHardwareMonitorLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<HardwareMonitorLink> m_link;
    // Holds a plain pointer to m_link, so it must be created after the link and go before it.
    std::unique_ptr<SignalRecorder> m_emitted;
    std::unique_ptr<sim::HardwareMonitorSim> m_monitor;

    // Sends bytes as the monitor does, then a key code as a marker; what the
    // link emitted for bytes once the marker arrived.
    QStringList emittedFor(const QByteArray &bytes)
    {
        // The marker shows up as "keyCodeReceived(31420)". A test that sent this key itself would
        // see it counted twice and get "no marker".
        constexpr int kMarker = 0x7ABC;
        if (!m_monitor->sendRaw(bytes) || !m_monitor->sendKey(kMarker))
            return {QStringLiteral("not sent")};
        QStringList calls;
        const QString marker = QStringLiteral("keyCodeReceived(%1)").arg(kMarker);
        QElapsedTimer waited;
        waited.start();
        // Waiting for the marker rather than for a fixed time lets a test prove that nothing was
        // emitted: once the marker is through, the link has dealt with the bytes sent before it.
        // The five seconds only bound a failing run.
        while (!calls.contains(marker) && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            calls << m_emitted->take();
        }
        // Exactly one marker has to be taken out. On a timeout the extra entry makes the caller's
        // comparison fail, even where it expects an empty list.
        if (calls.removeAll(marker) != 1)
            calls << QStringLiteral("no marker");
        return calls;
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so no state carries over from one record
    // to the next.
    void init()
    {
        // Port 0 lets the system pick a free port. The simulator therefore has to be given the
        // port the link reports, not the one asked for.
        m_link = std::make_unique<HardwareMonitorLink>(0);
        QVERIFY(m_link->isListening());
        QVERIFY(m_link->port() != 0);
        m_emitted = std::make_unique<SignalRecorder>(m_link.get());
        m_monitor = std::make_unique<sim::HardwareMonitorSim>(m_link->port());
    }

    void cleanup()
    {
        m_monitor.reset();
        m_emitted.reset();
        m_link.reset();
    }

    // The rows here bring out eleven different signals; with keyCodeReceived that makes the 12
    // that everySignalIsCovered() expects. A new signal needs a row here and a higher count there.
    void records_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("lines");
        const auto row = [](const char *name, int id, int value, const QString &emitted,
                             const QStringList &lines = {}) {
            // An empty text stands for no signal at all, so it must become an empty list; a list
            // holding one empty string would never match.
            QTest::newRow(name) << id << value << (emitted.isEmpty() ? QStringList() : QStringList{emitted}) << lines;
        };
        row("lid open", L::RECORD_LID, 0, "lidChanged(true)");
        row("lid closed", L::RECORD_LID, 1, "lidChanged(false)");
        // Only 0 means open; any other value counts as closed.
        row("lid 2", L::RECORD_LID, 2, "lidChanged(false)");
        row("battery level", L::RECORD_BATTERY_LEVEL, 57, "batteryLevelChanged(57)");
        row("not charging", L::RECORD_CHARGING, 0, "chargingChanged(false)");
        row("charging 5", L::RECORD_CHARGING, 5, "chargingChanged(true)");
        row("no battery", L::RECORD_BATTERY_PRESENT, 0, "batteryPresentChanged(false)");
        row("battery", L::RECORD_BATTERY_PRESENT, 1, "batteryPresentChanged(true)");
        row("no mains", L::RECORD_MAINS_PRESENT, 0, "mainsPresentChanged(false)");
        // Flags are tested against zero, not for being 1 or positive, so -1 still means present.
        row("mains -1", L::RECORD_MAINS_PRESENT, -1, "mainsPresentChanged(true)");
        row("power button released", L::RECORD_POWER_BUTTON, 0, QString());
        row("power button pressed", L::RECORD_POWER_BUTTON, 1, "powerButtonPressed()");
        row("power button 7", L::RECORD_POWER_BUTTON, 7, "powerButtonPressed()");
        // An unknown id emits nothing and is logged, value first and then id, each as eight hex
        // digits.
        row("id 6", 6, 0x55, QString(), {"ERROR: UDP DATA 0x00000055 from unknown sender 0x00000006"});
        row("battery voltage", L::RECORD_BATTERY_VOLTAGE, 12600, "batteryVoltageChanged(12600)");
        row("bluetooth off", L::RECORD_BLUETOOTH, 0, "bluetoothChanged(0,0)");
        row("bluetooth enabled", L::RECORD_BLUETOOTH, 1, "bluetoothChanged(1,0)");
        row("bluetooth paired", L::RECORD_BLUETOOTH, 2, "bluetoothChanged(0,2)");
        // 0xF7 has both low bits set. The link passes on each masked bit as it is, hence 1 and 2
        // rather than 1 and 1, and drops the higher bits.
        row("bluetooth both, higher bits", L::RECORD_BLUETOOTH, 0xF7, "bluetoothChanged(1,2)");
        row("probe interrupt", L::RECORD_PROBE_INTERRUPT, 0, "probeInterrupt()");
        row("probe interrupt 3", L::RECORD_PROBE_INTERRUPT, 3, "probeInterrupt()");
        // Reserved ids are swallowed silently: no signal, and unlike 6 or 22 no log line either.
        for (int id = 10; id <= 19; ++id)
            QTest::addRow("reserved %d", id) << id << 1 << QStringList() << QStringList();
        row("temperature fine", L::RECORD_TEMPERATURE_ALARM, 0, "temperatureAlarmChanged(false)");
        row("temperature alarm", L::RECORD_TEMPERATURE_ALARM, 1, "temperatureAlarmChanged(true)");
        // The fan line is active low.
        row("fan alarm", L::RECORD_FAN_ALARM, 0, "fanAlarmChanged(true)");
        row("fan fine", L::RECORD_FAN_ALARM, 1, "fanAlarmChanged(false)");
        row("id 22", 22, 1, QString(), {"ERROR: UDP DATA 0x00000001 from unknown sender 0x00000016"});
        row("id -1", -1, 0, QString(), {"ERROR: UDP DATA 0x00000000 from unknown sender 0xFFFFFFFF"});
        // The id is compared at its full width; cut to 16 bits it would turn into 0 instead of
        // being reported as 0x00010000.
        row("id 0x10000", 0x10000, 0, QString(), {"ERROR: UDP DATA 0x00000000 from unknown sender 0x00010000"});
    }

    void records()
    {
        QFETCH(int, id);
        QFETCH(int, value);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, lines);
        // The capture has to start before the datagram is sent, because the link logs while
        // emittedFor() runs the event loop.
        StdoutCapture capture;
        QCOMPARE(emittedFor(words({id, value})), emitted);
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("MainWindowWithKeypad"), false), lines);
    }

    // The table above covers every signal the link has.
    void everySignalIsCovered() { QCOMPARE(m_emitted->signalCount(), 12); }

    void keyCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("letter") << int('A');
        // A key code is passed on as a signed 32-bit number without a range check: this one
        // arrives as 16777264, and -2 stays -2.
        QTest::newRow("device key") << 0x01000030;
        QTest::newRow("negative") << -2;
    }

    void keyCodes()
    {
        QFETCH(int, key);
        QCOMPARE(emittedFor(words({key})), QStringList{QStringLiteral("keyCodeReceived(%1)").arg(key)});
    }

    void badLengthsAreLoggedAndDropped_data()
    {
        QTest::addColumn<int>("size");
        // The sizes sit around the two valid ones, 4 and 8. An empty datagram must be reported
        // too, and 1024 must be logged at its full size.
        for (int size : {0, 1, 3, 5, 7, 9, 12, 1024})
            QTest::addRow("%d bytes", size) << size;
    }

    void badLengthsAreLoggedAndDropped()
    {
        QFETCH(int, size);
        StdoutCapture capture;
        // A lid record's words, cut or padded.
        QByteArray bytes = words({L::RECORD_LID, 0});
        // At 9 bytes the first eight are still a valid record, so a link that looked only at the
        // start would emit lidChanged(true).
        bytes.resize(size, '\0');
        QCOMPARE(emittedFor(bytes), QStringList());
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("MainWindowWithKeypad"), false),
            QStringList{
                QStringLiteral("ERROR: udpSocket->readDatagram() returned %1 bytes, expected 4 or 8").arg(size)});
    }

    // Several datagrams waiting at once are handled one by one, in order.
    void waitingDatagramsInOrder()
    {
        QVERIFY(m_monitor->sendRecord(L::RECORD_BATTERY_LEVEL, 10));
        QVERIFY(m_monitor->sendRecord(L::RECORD_BATTERY_LEVEL, 20));
        QVERIFY(m_monitor->sendKey(0x20));
        // The fourth datagram goes through emittedFor(), whose marker is taken out again, leaving
        // three battery levels and one key. The event loop has not run until here, so the first
        // three are still waiting.
        const QStringList calls = emittedFor(words({L::RECORD_BATTERY_LEVEL, 30}));
        QCOMPARE(calls.size(), 4);
        QVERIFY(calls.contains(QStringLiteral("keyCodeReceived(32)")));
        // Order is checked among the records only; for the key, being there is enough.
        QCOMPARE(calls.filter(QStringLiteral("battery")),
            (QStringList{"batteryLevelChanged(10)", "batteryLevelChanged(20)", "batteryLevelChanged(30)"}));
    }

    // Keys that piled up while the front end was busy: each is handed on only
    // after the event loop has run what the previous one left queued (a
    // menu's deferred close, a dialog's window coming up), so that it meets
    // the screen the previous key made, as it would have a moment later.
    void waitingKeysEachMeetWhatThePreviousOneQueued()
    {
        QStringList seen;
        connect(m_link.get(), &L::keyCodeReceived, this, [&seen, this](int key) {
            seen << QStringLiteral("key %1").arg(key);
            // The queued call runs only once control is back in the event loop. If the link
            // emitted all waiting keys in one go, the list would start "key 1", "key 2", "key 3"
            // and the "after" entries would trail behind.
            QMetaObject::invokeMethod(
                this, [&seen, key] { seen << QStringLiteral("after %1").arg(key); }, Qt::QueuedConnection);
        });
        // All three are waiting before the event loop first looks.
        for (int key : {1, 2, 3})
            QVERIFY(m_monitor->sendKey(key));
        QTRY_COMPARE(seen.size(), 6);
        QCOMPARE(seen, (QStringList{"key 1", "after 1", "key 2", "after 2", "key 3", "after 3"}));
    }

    void aTakenPortIsLogged()
    {
        StdoutCapture capture;
        // The constructor itself tries the port and logs the failure, so the capture is already in
        // place. m_link still holds the port.
        HardwareMonitorLink second(m_link->port());
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("MainWindowWithKeypad"), false);
        QVERIFY(!second.isListening());
        QCOMPARE(second.port(), quint16(0));
        QCOMPARE(lines.size(), 1);
        // Only the start of the line is compared; the text after the colon is left open.
        QVERIFY2(lines.first().startsWith(
                     QStringLiteral("ERROR: cannot listen to the hardware monitor on port %1: ").arg(m_link->port())),
            qPrintable(lines.first()));
    }

    // The way back: one datagram of the value, in the device's byte order,
    // to the monitor's socket under the device root; none without a
    // listener, and no harm done.
    void sendsToTheMonitorsSocket()
    {
        TestDeviceRoot root;
        QVERIFY(QDir().mkpath(root.file(QStringLiteral("/tmp"))));
        // This value must be dropped, not kept for later: the first datagram read below has to be
        // 0x12345678, not 1.
        m_link->sendToMonitor(1); // nobody listens yet

        const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(socket >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = root.file(QStringLiteral("/tmp/hwmon.in")).toLocal8Bit();
        // Strictly smaller, so that the terminating zero strcpy() writes fits as well.
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::strcpy(address.sun_path, path.constData());
        QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

        // Four different bytes would show a swapped byte order; -1 checks that the sign survives.
        for (int value : {0x12345678, -1}) {
            m_link->sendToMonitor(value);
            // Larger than an int on purpose: an oversized datagram then shows in the returned
            // length instead of being cut to fit.
            char received[16];
            // Does not wait, so the datagram must already have been sent when sendToMonitor()
            // returns.
            const ssize_t n = ::recv(socket, received, sizeof received, MSG_DONTWAIT);
            QCOMPARE(n, ssize_t(sizeof(int)));
            int got = 0;
            std::memcpy(&got, received, sizeof got);
            QCOMPARE(got, value);
        }
        // A datagram still waiting would give 0 here, even with no buffer; -1 means the queue is
        // empty, so each call sent exactly one.
        QCOMPARE(::recv(socket, nullptr, 0, MSG_DONTWAIT), ssize_t(-1));
        ::close(socket);
    }
};

// Provides a QCoreApplication, which the event loop needs, without requiring a display.
QTEST_GUILESS_MAIN(TestHardwareMonitorLink)

#include "tst_hardwaremonitorlink.moc"
