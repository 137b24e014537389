/*
 * Runs a Bluetooth client against a simulated daemon over loopback UDP and checks both directions:
 * the bytes and return value of each request, and the signals that incoming pushes become. Around
 * each case, init() starts a simulator and creates the singleton client with a log that turns its
 * signals into strings, and cleanup() takes them down. The simulator can push only after the
 * client has sent something, so init() ends with a request. Pushes arrive asynchronously, so most
 * cases send a marker push last and compare what was logged before it. Calls to publishStatus()
 * are compared at once and reveal what the client has cached.
 */
#include "BT_MgrIf.h"
#include "ShortReplyWait.h"
#include "BluetoothDaemonSim.h"
#include "RawUdp.h"
#include "StartedThreads.h"
#include "StdoutCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace {
// Copies the bytes as they lie in memory, so the result is little-endian only on a little-endian
// host. The explicit length 4 keeps zero bytes: 5 gives 05 00 00 00.
QByteArray le32(int32_t value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), 4);
}

// The datagram a request must be on the wire, built without BT_Msg: mailbox
// kind 14, then kind, status 0, argument, 64 text bytes, radio and connection
// state 0.
QByteArray requestDatagram(int32_t kind, int32_t arg, const QByteArray &text = {})
{
    // Cutting first keeps the padding count below from going negative: "zol" is followed by 61
    // zero bytes, a text of 64 or more by none.
    QByteArray field = text.left(64);
    field.append(QByteArray(64 - field.size(), '\0'));
    // Four words, the text field and two more words make 16 + 64 + 8 = 88 bytes, the length
    // requestsGoOutByteForByte() takes from the received message.
    return le32(CPF_IPC_MSG_PAYLOAD) + le32(kind) + le32(0) + le32(arg) + field + le32(0) + le32(0);
}

// Gives a case free choice of kind, argument and state words, including kinds the client does not
// know. The status word stays 0.
BT_Msg rawPush(int32_t kind, int32_t arg, const QByteArray &text, int32_t radio = 0, int32_t connection = 0)
{
    // The zeroed struct terminates any text shorter than the field, since the copy below brings no
    // terminator of its own.
    BT_Msg msg{};
    msg.msgType = kind;
    msg.arg = arg;
    // A text of TEXT_SIZE bytes or more fills the field and leaves no NUL in it, which
    // textsStayInsideTheirField() relies on.
    std::memcpy(msg.text, text.constData(), std::min<std::size_t>(text.size(), BT_Msg::TEXT_SIZE));
    msg.radioState = radio;
    msg.connectionState = connection;
    return msg;
}

// The simulator has to offer these same two addresses when it is reactive, because
// standInFollowsRequests() expects them back from its scans.
const QByteArray kRemote = "C4:7C:8D:6A:21:0F";
const QByteArray kReader = "00:07:80:4B:19:E2";
} // namespace

// Everything the client emits, in order, as "Signal(arguments)".
class SignalLog : public QObject
{
    Q_OBJECT

public:
    QStringList entries;
    QStringList texts; // the text argument of each RFID signal, exactly
    // Latches: one signal handled on another thread turns it false for the rest of the log's life.
    bool allOnGuiThread = true;

    void watch(BT_MgrIf *client)
    {
        // Each connection below stores its own copy of this lambda, because the local one is gone
        // once watch() returns. The copies hold just the log's pointer, so they all append to the
        // same list and keep the order across different signals.
        const auto add = [this](const QString &entry) {
            entries << entry;
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        };
        // Passing the log as context ties the connection to its lifetime, and a signal emitted on
        // another thread is queued until the log's thread processes events.
        connect(client, &BT_MgrIf::newDevice, this, [add](QString d) { add(QStringLiteral("newDevice(%1)").arg(d)); });
        connect(client, &BT_MgrIf::newStatus, this,
            [add](int r, int c) { add(QStringLiteral("newStatus(%1,%2)").arg(r).arg(c)); });
        connect(client, &BT_MgrIf::Connect, this,
            [add](QString a, int s) { add(QStringLiteral("Connect(%1,%2)").arg(a).arg(s)); });
        connect(client, &BT_MgrIf::Disconnect, this,
            [add](QString a, int s) { add(QStringLiteral("Disconnect(%1,%2)").arg(a).arg(s)); });
        connect(client, &BT_MgrIf::PINCodeRequest, this,
            [add](QString t) { add(QStringLiteral("PINCodeRequest(%1)").arg(t)); });
        // The bare text is kept as well, so that a tag can be compared without the wrapping that
        // entries adds.
        connect(client, &BT_MgrIf::RFID, this, [this, add](QString t) {
            texts << t;
            add(QStringLiteral("RFID(%1)").arg(t));
        });
        connect(client, &BT_MgrIf::RFID_TEMP, this, [add](QString t) { add(QStringLiteral("RFID_TEMP(%1)").arg(t)); });
        connect(
            client, &BT_MgrIf::BatteryLevel, this, [add](int l) { add(QStringLiteral("BatteryLevel(%1)").arg(l)); });
    }
};

// One client per test case: the singleton is destroyed in cleanup(), so each
// case starts with an empty cache and a fresh mailbox.
class TestBtMgrIf : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<sim::BluetoothDaemonSim> m_daemon;
    std::unique_ptr<SignalLog> m_log;
    // Borrowed, not owned: the singleton is released through BT_MgrIf::destroyInstance(), so this
    // pointer must never be deleted and has to be reset after that call.
    BT_MgrIf *m_client = nullptr;
    // The threads the client started (its receive thread).
    std::optional<StartedThreads> m_clientThreads;

    // The daemon pushes to the client it last heard from: the client's first
    // request (the main window switches Bluetooth on at start-up) tells it.
    void introduceClient()
    {
        // With reactions switched off the simulator answers this request but pushes nothing after
        // it, so the log is still empty when a case begins.
        QCOMPARE(m_client->enableBluetooth(true), 0);
        QVERIFY(m_daemon->waitForReceived(1));
        // Cases count received requests from zero; silentDaemonCostsTheReplyWait(), for one, would
        // otherwise find three instead of two.
        m_daemon->clearReceived();
    }

    // Waits until the pushes sent so far have all been delivered: a last RFID
    // push goes out after them and comes back in order.
    QStringList entriesUpToMarker()
    {
        const QString marker = QStringLiteral("RFID(end-marker)");
        m_daemon->pushRfid("end-marker");
        // Waiting this way processes events, without which queued signals would never reach the
        // log. On a timeout the explanatory first string makes the caller's comparison fail and
        // show what did arrive.
        if (!QTest::qWaitFor([&] { return m_log->entries.contains(marker); }))
            return QStringList{QStringLiteral("(marker never arrived)")} + m_log->entries;
        // Splits the log at the marker and drops the marker itself: from A, B, marker, C the
        // caller gets A, B, and C stays for the next call. The separate texts list is emptied
        // completely.
        const qsizetype at = m_log->entries.indexOf(marker);
        const QStringList before = m_log->entries.mid(0, at);
        m_log->entries = m_log->entries.mid(at + 1);
        m_log->texts.clear();
        return before;
    }

    // Fills both slots of the client's cache without any request. The marker wait ensures that
    // both pushes have been handled, and its result is discarded so that the case goes on with an
    // empty log.
    void connectBothByPushes()
    {
        m_daemon->pushConnected(BT_SLOT_REMOTE, kRemote + ",ZOL Remote");
        m_daemon->pushConnected(BT_SLOT_RFID_READER, kReader + ",RFID Reader");
        entriesUpToMarker();
    }

private Q_SLOTS:
    void init()
    {
        // On a port the system chose, so that tests run side by side.
        m_daemon = std::make_unique<sim::BluetoothDaemonSim>(0);
        // The port is known only once the simulator runs, so this has to come before Instance().
        QCOMPARE(m_daemon->start(), CPF_OK);
        m_daemon->setReactive(false);
        // Set up after the simulator has started and before the client exists, so that the threads
        // it covers are the client's and not the simulator's.
        m_clientThreads.emplace();
        m_client = BT_MgrIf::Instance(CPF_LOOPBACK_HOST, m_daemon->port());
        m_log = std::make_unique<SignalLog>();
        // Has to precede the first request, or signals that follow from it could be missed.
        m_log->watch(m_client);
        introduceClient();
    }

    // The client goes first, while the log and the simulator still exist, so its receive thread
    // has no chance to outlive what it works with. A case may already have reset m_daemon;
    // resetting it again does nothing.
    void cleanup()
    {
        BT_MgrIf::destroyInstance();
        m_client = nullptr;
        m_log.reset();
        m_daemon.reset();
    }

    // Sends each request of the table and compares the whole datagram, so a shifted field, a wrong
    // padding byte or an extra packet fails the case by name.
    void requestsGoOutByteForByte()
    {
        struct Case {
            const char *name;
            std::function<int(BT_MgrIf *)> request;
            QByteArray datagram;
        };
        const QByteArray longAddress(70, 'a');
        // The expected kinds are plain numbers instead of BT_MSG_ constants, so a changed constant
        // fails here rather than altering both sides alike.
        const Case cases[] = {
            {"on", [](BT_MgrIf *c) { return c->enableBluetooth(true); }, requestDatagram(0, 0)},
            {"off", [](BT_MgrIf *c) { return c->enableBluetooth(false); }, requestDatagram(1, 0)},
            {"scan remotes", [](BT_MgrIf *c) { return c->startScan(true); }, requestDatagram(2, 1)},
            {"scan readers", [](BT_MgrIf *c) { return c->startScan(false); }, requestDatagram(2, 0)},
            {"connect remote", [](BT_MgrIf *c) { return c->connectDevice(kRemote.constData(), true); },
                requestDatagram(5, 1, kRemote)},
            {"connect reader", [](BT_MgrIf *c) { return c->connectDevice(kReader.constData(), false); },
                requestDatagram(5, 0, kReader)},
            // 64 bytes travel, filling the field without a terminator.
            {"connect long address", [&](BT_MgrIf *c) { return c->connectDevice(longAddress.constData(), true); },
                requestDatagram(5, 1, QByteArray(64, 'a'))},
            {"disconnect remote", [](BT_MgrIf *c) { return c->disconnectDevice(kRemote.constData(), true); },
                requestDatagram(6, 1, kRemote)},
            {"disconnect reader", [](BT_MgrIf *c) { return c->disconnectDevice(kReader.constData(), false); },
                requestDatagram(6, 0, kReader)},
            {"pin", [](BT_MgrIf *c) { return c->respondWithPinCode("0000"); }, requestDatagram(7, 0, "0000")},
            {"remote type", [](BT_MgrIf *c) { return c->updateRemoteType(QStringLiteral("zol")); },
                requestDatagram(8, 0, "zol")},
            {"remote type as UTF-8", [](BT_MgrIf *c) { return c->updateRemoteType(QStringLiteral("Gi\u00dfmart")); },
                requestDatagram(8, 0, "Gi\xc3\x9fmart")},
            // At most 63 bytes, so the daemon always finds a terminator.
            {"remote type of 100 bytes",
                [](BT_MgrIf *c) { return c->updateRemoteType(QString(100, QLatin1Char('r'))); },
                requestDatagram(8, 0, QByteArray(63, 'r'))},
            {"battery level", [](BT_MgrIf *c) { return c->requestBatteryLevel(); }, requestDatagram(12, 0)},
        };
        for (const Case &c : cases) {
            // Makes received[0] below the datagram of this case and not one left from the case
            // before.
            m_daemon->clearReceived();
            QVERIFY2(c.request(m_client) == 0, c.name);
            QVERIFY2(m_daemon->waitForReceived(1), c.name);
            const auto received = m_daemon->received();
            QVERIFY2(received.size() == 1, c.name);
            // Starts at the mailbox kind, which precedes the 84 bytes of the BT_Msg: 4 + 84 = 88.
            const QByteArray wire(reinterpret_cast<const char *>(received[0].msg.bytes()), 88);
            QVERIFY2(wire == c.datagram,
                qPrintable(QStringLiteral("%1: %2").arg(c.name, QString::fromLatin1(wire.toHex()))));
            QCOMPARE(received[0].fromHost, CPF_LOOPBACK_HOST);
        }
    }

    // Awaited requests must return the daemon's status word unaltered. The values include a
    // negative one and the largest 32-bit integer, so clipping the word or reducing it to success
    // or failure would show.
    void answersGiveTheirStatusWord()
    {
        struct Case {
            BT_MsgType kind;
            std::function<int(BT_MgrIf *)> request;
            int32_t status;
        };
        const Case cases[] = {
            {BT_MSG_ENABLE, [](BT_MgrIf *c) { return c->enableBluetooth(true); }, 3},
            {BT_MSG_DISABLE, [](BT_MgrIf *c) { return c->enableBluetooth(false); }, -1},
            {BT_MSG_SCAN, [](BT_MgrIf *c) { return c->startScan(true); }, 17},
            {BT_MSG_CONNECT, [](BT_MgrIf *c) { return c->connectDevice(kRemote.constData(), true); }, 4},
            {BT_MSG_DISCONNECT, [](BT_MgrIf *c) { return c->disconnectDevice(kRemote.constData(), true); }, 5},
            {BT_MSG_PIN_CODE, [](BT_MgrIf *c) { return c->respondWithPinCode("1234"); }, 0x7fffffff},
        };
        for (const Case &c : cases) {
            m_daemon->setReplyStatus(c.kind, c.status);
            QCOMPARE(c.request(m_client), c.status);
        }
        // Not awaited: the send status, whatever the daemon would say.
        m_daemon->setReplyStatus(BT_MSG_REMOTE_TYPE, 9);
        // A 9 coming back from either call below would mean that the client had begun to wait for
        // the answer.
        m_daemon->setReplyStatus(BT_MSG_BATTERY_LEVEL, 9);
        QCOMPARE(m_client->updateRemoteType(QStringLiteral("zol")), 0);
        QCOMPARE(m_client->requestBatteryLevel(), 0);
    }

    void silentDaemonCostsTheReplyWait()
    {
        // Both slots must be filled before the simulator falls silent, so that there is something
        // for the disconnect to keep and for switching off to clear.
        connectBothByPushes();
        m_daemon->setSilent(true);
        // Stays in force until the end of the case, so both unanswered requests use it, as does
        // the limit read through Cpf_replyTimeoutMs().
        const ShortReplyWait shortWait;

        // An unanswered disconnect keeps the slot.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(m_client->disconnectDevice(kRemote.constData(), true), int(CPF_TIMEOUT));
        // The lower bound shows that the client really waited, with 50 ms of tolerance for timer
        // granularity; the upper one shows that the wait ended by itself.
        QVERIFY2(timer.elapsed() >= Cpf_replyTimeoutMs() - 50, QByteArray::number(timer.elapsed()));
        QVERIFY2(timer.elapsed() < 5000, QByteArray::number(timer.elapsed()));
        m_client->publishStatus();
        // The remote is still announced as connected, which proves that its slot survived the
        // timeout.
        QVERIFY(m_log->entries.contains(QStringLiteral("Connect(%1,1)").arg(QString::fromLatin1(kRemote))));
        m_log->entries.clear();

        // Switching off clears the cache before the answer, answered or not.
        QCOMPARE(m_client->enableBluetooth(false), int(CPF_TIMEOUT));
        m_client->publishStatus();
        QCOMPARE(m_log->entries, QStringList{QStringLiteral("newStatus(0,0)")});
        // One disconnect and one switch-off: a timed-out request is not sent a second time.
        QCOMPARE(m_daemon->received().size(), std::size_t(2));
    }

    // Eight pushes become eleven signals, because the connection push alone yields four: the
    // device, the connection, the status from the cache and the pushed pair. The pair (5,7)
    // differs from the cached (1,1), so the two statuses cannot be confused.
    void pushesArriveInOrderOnTheGuiThread()
    {
        QCOMPARE(m_daemon->pushConnected(BT_SLOT_REMOTE, kRemote + ",ZOL Remote", 5, 7), CPF_OK);
        QCOMPARE(m_daemon->pushRfid("982000123456789"), CPF_OK);
        QCOMPARE(m_daemon->pushBatteryLevel(73), CPF_OK);
        QCOMPARE(m_daemon->pushRfidTemp("982000123456789 38.5"), CPF_OK);
        QCOMPARE(m_daemon->pushPinRequest(), CPF_OK);
        QCOMPARE(m_daemon->pushNewDevice(kReader + ",RFID Reader,0"), CPF_OK);
        QCOMPARE(m_daemon->pushStatus(1, 0), CPF_OK);
        QCOMPARE(m_daemon->pushRadioOff(), CPF_OK);
        const QString remote = QString::fromLatin1(kRemote);
        const QString reader = QString::fromLatin1(kReader);
        QCOMPARE(entriesUpToMarker(),
            (QStringList{
                QStringLiteral("newDevice(%1,ZOL Remote,1073741824)").arg(remote),
                QStringLiteral("Connect(%1,1)").arg(remote),
                QStringLiteral("newStatus(1,1)"), // the cache took the connection
                QStringLiteral("newStatus(5,7)"), // the pushed pair
                QStringLiteral("RFID(982000123456789)"),
                QStringLiteral("BatteryLevel(73)"),
                QStringLiteral("RFID_TEMP(982000123456789 38.5)"),
                QStringLiteral("PINCodeRequest(PIN)"),
                QStringLiteral("newDevice(%1,RFID Reader,0)").arg(reader),
                QStringLiteral("newStatus(1,0)"),
                QStringLiteral("newStatus(0,0)"),
            }));
        QVERIFY(m_log->allOnGuiThread);
    }

    // Each row gives the slot, the raw text and the full list of signals expected from one
    // connection push.
    void connectionPushes_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        // The pushed pair (2,3) cannot be mistaken for the (1,1) from the cache, so the rows also
        // fix their order: cache first, then the pair as pushed.
        const QString relayed = QStringLiteral("newStatus(2,3)");
        const QString cached = QStringLiteral("newStatus(1,1)");
        QTest::newRow("remote: address and name")
            << 1 << QByteArray("A1,Remote")
            << QStringList{"newDevice(A1,Remote,1073741824)", "Connect(A1,1)", cached, relayed};
        // A third field in the text replaces the default type, and whatever follows it is dropped.
        // Without one, the remote slot gets 1073741824 and the reader slot 0.
        QTest::newRow("remote with the daemon's type")
            << 1 << QByteArray("A1,Remote,zol,extra")
            << QStringList{"newDevice(A1,Remote,zol)", "Connect(A1,1)", cached, relayed};
        QTest::newRow("reader") << 0 << QByteArray("R0,Reader")
                                << QStringList{"newDevice(R0,Reader,0)", "Connect(R0,0)", cached, relayed};
        // The slot number reaches the Connect signal unchanged, here 7, while the device type is
        // chosen just by zero or non-zero.
        QTest::newRow("any non-zero slot is the remote's")
            << 7 << QByteArray("A1,Remote")
            << QStringList{"newDevice(A1,Remote,1073741824)", "Connect(A1,7)", cached, relayed};
        // The connection still counts and is cached; only the newDevice signal is left out.
        QTest::newRow("no comma: no device") << 1 << QByteArray("A1") << QStringList{"Connect(A1,1)", cached, relayed};
        QTest::newRow("empty name") << 1 << QByteArray("A1,")
                                    << QStringList{"newDevice(A1,,1073741824)", "Connect(A1,1)", cached, relayed};
        // If the device string were built with chained QString::arg() calls, a later call would
        // replace the %1 or %2 that came in with the name.
        QTest::newRow("placeholders in the name stay text")
            << 1 << QByteArray("A1,%1 %2 %n")
            << QStringList{"newDevice(A1,%1 %2 %n,1073741824)", "Connect(A1,1)", cached, relayed};
    }

    void connectionPushes()
    {
        QFETCH(int, slot);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(m_daemon->push(rawPush(BT_MSG_CONNECT, slot, text, 2, 3)), CPF_OK);
        QCOMPARE(entriesUpToMarker(), expected);
    }

    // Follows the cache from both devices connected to none, checking after each push what is
    // emitted and at the end what publishStatus() still reports.
    void cacheFollowsConnectionsAndDisconnections()
    {
        connectBothByPushes();
        const QString remote = QString::fromLatin1(kRemote);
        const QString reader = QString::fromLatin1(kReader);

        // Reports the status first, then a device and connection pair for each occupied slot, the
        // remote's before the reader's.
        m_client->publishStatus();
        QCOMPARE(m_log->entries,
            (QStringList{
                QStringLiteral("newStatus(1,1)"),
                QStringLiteral("newDevice(%1,ZOL Remote,1073741824)").arg(remote),
                QStringLiteral("Connect(%1,1)").arg(remote),
                QStringLiteral("newDevice(%1,RFID Reader,0)").arg(reader),
                QStringLiteral("Connect(%1,0)").arg(reader),
            }));
        m_log->entries.clear();

        // The pushed pair (9,9) is told apart from what the cache emits.
        m_daemon->pushDisconnected(BT_SLOT_REMOTE, kRemote, 9, 9);
        QCOMPARE(entriesUpToMarker(),
            (QStringList{QStringLiteral("Disconnect(%1,1)").arg(remote),
                QStringLiteral("newStatus(1,1)"), // the reader stays
                QStringLiteral("newStatus(9,9)")}));
        // Only the part before the comma is taken as the address, so the signal carries the bare
        // reader address.
        m_daemon->pushDisconnected(BT_SLOT_RFID_READER, kReader + ",anything after the comma", 9, 9);
        // The previous push left 9 as the cached radio state, hence (9,0) once both slots are
        // empty. The pair of this push is taken over after that, which is why publishStatus() then
        // gives (9,9).
        QCOMPARE(entriesUpToMarker(),
            (QStringList{QStringLiteral("Disconnect(%1,0)").arg(reader),
                QStringLiteral("newStatus(9,0)"), // nothing left
                QStringLiteral("newStatus(9,9)")}));
        m_client->publishStatus();
        QCOMPARE(m_log->entries, QStringList{QStringLiteral("newStatus(9,9)")});
    }

    // An answer empties the slot even when its status is non-zero, unlike the timeout in
    // silentDaemonCostsTheReplyWait(), which keeps it.
    void answeredDisconnectGivesUpTheSlot()
    {
        connectBothByPushes();
        // Whatever the daemon's status word says.
        m_daemon->setReplyStatus(BT_MSG_DISCONNECT, 4);
        QCOMPARE(m_client->disconnectDevice(kRemote.constData(), true), 4);
        // A refused connect changes nothing.
        m_daemon->setReplyStatus(BT_MSG_CONNECT, 2);
        QCOMPARE(m_client->connectDevice(kRemote.constData(), true), 2);
        m_client->publishStatus();
        const QString reader = QString::fromLatin1(kReader);
        // The log was not cleared after the two requests, so an exact match also shows that
        // neither had put a signal into it. The status stays (1,1) because the reader is still
        // connected.
        QCOMPARE(m_log->entries,
            (QStringList{QStringLiteral("newStatus(1,1)"), QStringLiteral("newDevice(%1,RFID Reader,0)").arg(reader),
                QStringLiteral("Connect(%1,0)").arg(reader)}));
    }

    // The 64-byte rows leave no terminator in the field, so the client has to stop at the field's
    // end by length.
    void textsStayInsideTheirField_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        const QString a64(64, QLatin1Char('A'));
        QTest::newRow("tag filling the field")
            << int(BT_MSG_RFID) << QByteArray(64, 'A') << QStringLiteral("RFID(%1)").arg(a64);
        QTest::newRow("second kind filling the field")
            << int(BT_MSG_RFID_TEMP) << QByteArray(64, 'A') << QStringLiteral("RFID_TEMP(%1)").arg(a64);
        QTest::newRow("device filling the field")
            << int(BT_MSG_NEW_DEVICE) << QByteArray(64, 'A') << QStringLiteral("newDevice(%1)").arg(a64);
        QTest::newRow("disconnect filling the field")
            << int(BT_MSG_DISCONNECT) << QByteArray(64, 'A') << QStringLiteral("Disconnect(%1,1)").arg(a64);
        // The length 11 is spelled out because the constructor would otherwise stop at the
        // embedded NUL: 3 digits, the NUL and 7 letters.
        QTest::newRow("text ends at its NUL")
            << int(BT_MSG_RFID) << QByteArray("123\0garbage", 11) << QStringLiteral("RFID(123)");
        // The literal is split because a hex escape takes in all hex digits that follow, so the
        // digits 12 would become part of the second byte. The expected text goes through the same
        // UTF-8 decoding, replacement characters included.
        QTest::newRow("bytes that are no UTF-8") << int(BT_MSG_RFID)
                                                 << QByteArray("\xff\xfe"
                                                               "12")
                                                 << QStringLiteral("RFID(%1)")
                                                        .arg(QString::fromUtf8("\xff\xfe"
                                                                               "12"));
    }

    // The words after the text field are non-zero, so reading past the field
    // would show up in the text.
    void textsStayInsideTheirField()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        // As bytes these two words read BBBB and CCCC, so an overrun would show as letters after
        // the 64 A's. The argument 1 matters for the disconnect row, whose signal carries it as
        // the slot.
        QCOMPARE(m_daemon->push(rawPush(kind, 1, text, 0x42424242, 0x43434343)), CPF_OK);
        const QStringList got = entriesUpToMarker();
        // Guards the call to first() below, which must not be made on an empty list.
        QVERIFY(!got.isEmpty());
        // Compares just the first signal, since a disconnect push brings status signals after it.
        QCOMPARE(got.first(), expected);
    }

    // Sends its own marker instead of calling entriesUpToMarker(), because that function empties
    // the texts list this case reads. The tag is shorter than the 64-byte field, so it must arrive
    // whole.
    void rfidTagsArriveAsData()
    {
        // Characters that mean something to printf, a shell or a path.
        const QByteArray tag = "%s%n%x ../../etc/passwd; rm -rf / $(reboot) `id` | \\";
        QCOMPARE(m_daemon->pushRfid(tag), CPF_OK);
        m_daemon->pushRfid("end-marker");
        QTRY_COMPARE(m_log->texts.size(), 2);
        QCOMPARE(m_log->texts.first(), QString::fromLatin1(tag));
        // A tag must not cause the client to send anything back.
        QCOMPARE(m_daemon->received().size(), std::size_t(0));
    }

    // Covers numbers without a name as well as known kinds that are requests only and have no
    // meaning as a push. All carry a device text and the pair (1,1), so one that was accepted
    // would leave its mark in the cache.
    void unknownKindsAreLoggedAndDropped()
    {
        StdoutCapture capture;
        for (int32_t kind : {3, 13, 99, -7, int(BT_MSG_ENABLE), int(BT_MSG_SCAN), int(BT_MSG_REMOTE_TYPE)})
            QCOMPARE(m_daemon->push(rawPush(kind, 1, "A1,Remote", 1, 1)), CPF_OK);
        // Besides showing that no signal came, this waits until all the pushes are handled;
        // reading the captured output earlier could miss lines.
        QCOMPARE(entriesUpToMarker(), QStringList{});
        const QByteArray log = capture.text();
        QVERIFY2(log.contains("dropped a push of kind 3 (unknown)"), log);
        QVERIFY2(log.contains("dropped a push of kind -7 (unknown)"), log);
        QVERIFY2(log.contains("dropped a push of kind 2 (BT_MSG_SCAN)"), log);
        // Nothing reached the cache either.
        m_client->publishStatus();
        QCOMPARE(m_log->entries, QStringList{QStringLiteral("newStatus(0,0)")});
    }

    void onlyTheDaemonIsHeard()
    {
        // The client's own port is learnt from the sender of a request. This request does not wait
        // for an answer, so its arrival has to be awaited before the list is read.
        const auto clientPort = [&] {
            m_client->requestBatteryLevel();
            m_daemon->waitForReceived(1);
            return m_daemon->received().back().fromPort;
        }();
        const BT_Msg push = rawPush(BT_MSG_RFID, 0, "forged");
        // Has the right mailbox kind and the full 88 bytes, so the sender is the only thing by
        // which the client can reject it.
        const QByteArray forged = le32(CPF_IPC_MSG_PAYLOAD) + QByteArray(reinterpret_cast<const char *>(&push), 84);
        StdoutCapture capture;
        QVERIFY(sendRawDatagram(forged, clientPort, "127.0.0.1")); // loopback, but not the daemon's port
        QVERIFY(sendRawDatagram(forged, clientPort, "127.0.0.3"));
        QCOMPARE(entriesUpToMarker(), QStringList{});
        const QByteArray log = capture.text();
        // Exactly two lines: one for the right host with a wrong port, one for a different host.
        // The marker push, which comes from the daemon's own address, adds none.
        QVERIFY2(log.count("dropped datagram from") == 2, log);
    }

    void mismatchingAnswerIsTracedAndReturned()
    {
        // Its port goes to a daemon that answers with another kind.
        const uint16_t port = m_daemon->port();
        // The port is read before the simulator goes, and the simulator must release it before the
        // replacement can bind it. The client keeps talking to the same address and notices no
        // change.
        m_daemon.reset();
        sim::MailboxPeer<BT_Msg> odd(port);
        QCOMPARE(odd.start(), CPF_OK);
        // Turns a connect, kind 5, into a disconnect, kind 6, with status 6. The call returns the
        // status word, while the trace names the kind that came.
        odd.setResponder([](const BT_Msg &request) {
            BT_Msg answer = request;
            answer.msgType = BT_MSG_DISCONNECT;
            answer.status = 6;
            return std::optional<BT_Msg>(answer);
        });
        StdoutCapture capture;
        QCOMPARE(m_client->connectDevice(kRemote.constData(), true), 6);
        const QByteArray log = capture.text();
        QVERIFY2(
            log.contains("TRACE: ERROR!  BT_MgrIf::_sendAndAwaitResponse() asked for message type of 5, got 6"), log);
    }

    void clientShutsDownPromptly()
    {
        // The receive thread blocked without limit, as the kernel shows it.
        QVERIFY(m_clientThreads->waitUntilOneWaitsOnDescriptors());
        QElapsedTimer timer;
        timer.start();
        BT_MgrIf::destroyInstance();
        QVERIFY2(timer.elapsed() < 1000, QByteArray::number(timer.elapsed()));

        // The next Instance() is a working client again.
        m_client = BT_MgrIf::Instance(CPF_LOOPBACK_HOST, m_daemon->port());
        // The old log was connected to the client that is gone, so the new client needs a log of
        // its own.
        m_log = std::make_unique<SignalLog>();
        m_log->watch(m_client);
        // The simulator still holds the old client as its push target until the new one has sent a
        // request.
        introduceClient();
        QCOMPARE(entriesUpToMarker(), QStringList{});
        // As long as an instance exists, Instance() returns it and leaves its host and port as
        // they were.
        QVERIFY(BT_MgrIf::Instance(0x0A000001) == m_client); // later hosts are ignored
        QCOMPARE(BT_MgrIf::Instance(CPF_LOOPBACK_HOST, BT_DAEMON_PORT)->daemonPort(), m_daemon->port());
    }

    // Walks through a whole session with reactions on, where requests are both answered and
    // followed by pushes. The steps build on each other: each expected status depends on the
    // requests before it.
    void standInFollowsRequests()
    {
        m_daemon->setReactive(true);
        m_daemon->setBatteryLevel(64);
        const QString remote = QString::fromLatin1(kRemote);
        const QString reader = QString::fromLatin1(kReader);

        QCOMPARE(m_client->enableBluetooth(true), 0);
        QCOMPARE(entriesUpToMarker(), QStringList{QStringLiteral("newStatus(1,0)")});
        QCOMPARE(m_client->startScan(true), 0);
        QCOMPARE(m_client->startScan(false), 0);
        QCOMPARE(entriesUpToMarker(),
            (QStringList{QStringLiteral("newDevice(%1,ZOL Remote,1073741824)").arg(remote),
                QStringLiteral("newDevice(%1,RFID Reader,0)").arg(reader)}));
        // An address nobody has: answered, never connected.
        QCOMPARE(m_client->connectDevice("11:22:33:44:55:66", true), 0);
        QCOMPARE(entriesUpToMarker(), QStringList{});
        // The page sends the address with the blank of its label.
        QCOMPARE(m_client->connectDevice(QByteArray(" " + kRemote).constData(), true), 0);
        // The blank is gone from the reported address. The status appears twice because the cache
        // emits one and the pushed pair follows, here with equal values.
        QCOMPARE(entriesUpToMarker(),
            (QStringList{QStringLiteral("newDevice(%1,ZOL Remote,1073741824)").arg(remote),
                QStringLiteral("Connect(%1,1)").arg(remote), QStringLiteral("newStatus(1,1)"),
                QStringLiteral("newStatus(1,1)")}));
        // Not awaited: the level comes whenever the daemon has it.
        QCOMPARE(m_client->requestBatteryLevel(), 0);
        // Polls the log directly and clears it afterwards, or the level would turn up in the next
        // marker comparison.
        QTRY_COMPARE(m_log->entries, QStringList{QStringLiteral("BatteryLevel(64)")});
        m_log->entries.clear();
        QCOMPARE(m_client->disconnectDevice(kRemote.constData(), true), 0);
        QCOMPARE(entriesUpToMarker(),
            (QStringList{QStringLiteral("Disconnect(%1,1)").arg(remote), QStringLiteral("newStatus(1,0)"),
                QStringLiteral("newStatus(1,0)")}));
        QCOMPARE(m_client->enableBluetooth(false), 0);
        QCOMPARE(entriesUpToMarker(), QStringList{QStringLiteral("newStatus(0,0)")});
        // With the radio off a scan finds nothing.
        QCOMPARE(m_client->startScan(true), 0);
        QCOMPARE(entriesUpToMarker(), QStringList{});
    }
};

// Creates a QCoreApplication, so the GUI thread of these cases is simply the main thread. The moc
// output has to be included because the Q_OBJECT classes are defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestBtMgrIf)
#include "tst_btmgrif.moc"
