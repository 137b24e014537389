// The command server in this process, on a free loopback port, against the
// control-manager stand-in: every command's replies, the help text, the
// chunking of replies per connection, several requests and many clients at
// once, connections that break the framing, and the upgrade command over a
// device root with sticks, boot environment and a recording telinit.

#include "FrontEndTest.h"
#include "IpcTestClient.h"

#include "BootEnvironment.h"
#include "Cpf_IpcMsg.h"
#include "DeviceFiles.h"
#include "DeviceRoot.h"
#include "IpcClient.h"
#include "IpcServer.h"
#include "KeyContainer.h"
#include "LoopbackTcpConnection.h"
#include "LoopbackTcpServer.h"
#include "ProcessControl.h"
#include "Settings.h"
#include "StubTool.h"
#include "SystemManagerMailbox.h"
#include "UsbStickSim.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QNetworkDatagram>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QUdpSocket>
#include <QWidget>
#include <QtEndian>

#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using S = Cfg_Settings;
using Message = IpcFrames::ReplyReader::Message;

const char *const kTelinit = "/sbin/telinit";
const char *const kScript = "/tmp/run-upgrade.sh";

// The help text as the tool prints it: the signatures padded to the widest,
// "set <name>, <value>".
const QString kCommands = QStringLiteral(
    "Controls Veltrin through the settings.\n"
    "\n"
    "Commands:\n"
    "  help                 get this help\n"
    "  set <name>, <value>  set the setting 'name' to 'value'\n"
    "  get <name>           gets the value of the setting 'name'\n"
    "  list [option]        Display the settings:\n"
    "                       Options:\n"
    "                       --names-only Display the name of all available settings\n"
    "                                    If no option is given, all available options are displayed \n"
    "                       <name>       Display the attributes of the setting <name> in json formatin json format\n"
    "  keyPress <key>       posts a key press event\n"
    "  TxMsgLen <len>       sets the maximum TX message length in bytes\n"
    "  upgrade <filename>   upgrades the system");

QString usage(const QString &program)
{
    return QStringLiteral("Usage: %1 <commands> [arg1,[arg2],...]\n").arg(program) + kCommands;
}

QByteArray word(quint32 value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// A tool on a plain non-blocking socket, driven by the test between passes
// of the event loop: what it sends goes out as the system takes it, and it
// reads only when told.
class RawTool
{
public:
    ~RawTool()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // receiveBuffer > 0: the system's receive buffer of this end, as small as
    // the system allows for 1, so that a tool that does not read leaves the
    // server's replies with the server rather than in the system.
    bool connectTo(quint16 port, int receiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A connection to a listening loopback port is complete before the
        // server takes it.
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && ::fcntl(m_fd, F_SETFL, O_NONBLOCK) == 0;
    }

    void send(const QByteArray &bytes)
    {
        m_unsent += bytes;
        pushOut();
    }
    // Sends what the system takes now; true when nothing is left.
    bool pushOut()
    {
        while (!m_unsent.isEmpty()) {
            const ssize_t sent = ::send(m_fd, m_unsent.constData(), size_t(m_unsent.size()), MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            m_unsent.remove(0, sent);
        }
        return m_unsent.isEmpty();
    }
    // Sends bytes whole, waiting for the system to take them (the server
    // must read meanwhile only when they are more than its buffers hold).
    bool pushOutWhole(const QByteArray &bytes)
    {
        send(bytes);
        return QTest::qWaitFor([this] { return pushOut(); }, 10000);
    }
    void shutDownWriting() { ::shutdown(m_fd, SHUT_WR); }

    // Reads what has come; the replies complete so far go to replies.
    void read()
    {
        char piece[64 * 1024];
        for (;;) {
            const ssize_t got = ::recv(m_fd, piece, sizeof piece, 0);
            if (got > 0) {
                m_reader.append(QByteArray(piece, qsizetype(got)));
                continue;
            }
            if (got == 0)
                m_ended = true;
            break;
        }
        IpcFrames::ReplyReader::Message message;
        IpcFrames::ReplyReader::Status status;
        while ((status = m_reader.next(message)) == IpcFrames::ReplyReader::Reply)
            replies << message.text();
        if (status == IpcFrames::ReplyReader::Broken)
            replies << QStringLiteral("<broken: %1>").arg(m_reader.error());
    }
    // Whether the server ended the connection.
    bool ended() const { return m_ended; }

    QStringList replies;

private:
    int m_fd = -1;
    QByteArray m_unsent;
    IpcFrames::ReplyReader m_reader;
    bool m_ended = false;
};

// Records the key presses that reach it.
class KeyTarget : public QWidget
{
public:
    QList<QPair<int, QString>> presses;

protected:
    void keyPressEvent(QKeyEvent *event) override { presses.append({event->key(), event->text()}); }
};
} // namespace

class TestIpcClient : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<IpcServer> m_server;
    std::unique_ptr<sim::BootEnvironment> m_boot;
    std::unique_ptr<sim::UsbStickSim> m_sticks;

    qsizetype m_telinitSeen = 0;

    quint16 port() const { return m_server->serverPort(); }

    // The calls of the telinit stub since this test function began.
    QList<QStringList> telinitCalls() const
    {
        return sim::StubTool::calls(DeviceRoot::root(), QString::fromLatin1(kTelinit)).mid(m_telinitSeen);
    }

    // A connected client; null (and a failure) when it could not connect.
    std::unique_ptr<IpcTestClient> client()
    {
        auto c = std::make_unique<IpcTestClient>();
        if (!c->connectTo(port()))
            return nullptr;
        return c;
    }

    QString ask(const QString &request)
    {
        auto c = client();
        return c ? c->ask(request) : QStringLiteral("<not connected>");
    }

    // The size of a reply to "list", framed.
    qint64 listReplySize()
    {
        auto c = client();
        const QString text = c ? c->ask(QStringLiteral("tool;list")) : QString();
        return text.startsWith(u"OK: {") ? IpcFrames::encodeReply(text, IpcClient::kDefaultChunkLength).size() : -1;
    }

    void putPackage(const QString &stick, const QString &name)
    {
        QVERIFY(writeDeviceFile(QStringLiteral("/media/%1/%2").arg(stick, name), "tar"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_boot = std::make_unique<sim::BootEnvironment>(DeviceRoot::root());
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        QVERIFY(QDir().mkpath(host(QStringLiteral("/tmp"))));
        m_server = std::make_unique<IpcServer>(Ipv4Address::localHost(), 0, nullptr);
        QVERIFY(m_server->isListening());
    }

    void init()
    {
        QVERIFY(m_boot->set(QStringLiteral("canUpgrade"), QStringLiteral("yes")));
        QVERIFY(m_boot->clear(QStringLiteral("upgrade")));
        QVERIFY(sim::StubTool::install(DeviceRoot::root(), QString::fromLatin1(kTelinit)));
        m_telinitSeen = sim::StubTool::calls(DeviceRoot::root(), QString::fromLatin1(kTelinit)).size();
        QDir(host(QStringLiteral("/media"))).removeRecursively();
        QFile::remove(host(QString::fromLatin1(kScript)));
    }

    void listensOnLoopbackOnly()
    {
        IpcServer outside(Ipv4Address::any(), 0, nullptr);
        QVERIFY(!outside.isListening());
        IpcServer loopback(Ipv4Address::localHost(), 0, nullptr);
        QVERIFY(loopback.isListening());
    }

    void requestsAreAnswered_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::newRow("only the program") << "tool"
                                          << "ERROR: empty message received\n\n" + usage("tool");
        QTest::newRow("no fields") << ""
                                   << "ERROR: empty message received\n\n" + kCommands;
        QTest::newRow("null request") << QString() << "ERROR: empty message received\n\n" + kCommands;
        QTest::newRow("only separators") << ";;;"
                                         << "ERROR: empty message received\n\n" + kCommands;
        QTest::newRow("help") << "tool;help"
                              << "OK: " + usage("tool");
        QTest::newRow("command in another case") << "tool;Help"
                                                 << "ERROR: Invalid command 'Help'\n\n" + usage("tool");
        QTest::newRow("unknown command keeps its arguments out of help")
            << "tool;frobnicate;x"
            << "ERROR: Invalid command 'frobnicate'\n\n" + usage("tool");
        QTest::newRow("get without name") << "tool;get"
                                          << "ERROR: Invalid number of arguments 0 for get command, required 1: get "
                                             "<name>";
        QTest::newRow("get unknown") << "tool;get;NO_SUCH"
                                     << "ERROR: Setting 'NO_SUCH' not found";
        QTest::newRow("get lower case") << "tool;get;gain"
                                        << "ERROR: Setting 'gain' not found";
        QTest::newRow("get has no option road") << "tool;get;FREQUENCY"
                                                << "ERROR: Setting 'FREQUENCY' not found";
        QTest::newRow("get null value") << "tool;get;INVALID"
                                        << "ERROR: Failed to get value for 'INVALID'";
        QTest::newRow("set one argument")
            << "tool;set;GAIN"
            << "ERROR: Invalid number of arguments 1 for set command, required 2: set <name> <value>";
        QTest::newRow("set unknown") << "tool;set;NO_SUCH;1"
                                     << "ERROR: Setting 'NO_SUCH' not found";
        QTest::newRow("set option not offered") << "tool;set;FREQUENCY;4000"
                                                << "ERROR: Invalid option '4000' supported are: '2500; 3500; 5000'";
        QTest::newRow("list too many")
            << "tool;list;GAIN;DEPTH"
            << "ERROR: Invalid number of arguments 2 for list command, required 0 or 1: list [name]";
        QTest::newRow("list unknown") << "tool;list;NO_SUCH"
                                      << "ERROR: Setting 'NO_SUCH' not found";
        QTest::newRow("list null value") << "tool;list;INVALID"
                                         << "OK: {\"error\":\"Failed to get value for 'INVALID'\"}";
        QTest::newRow("keyPress without prefix") << "tool;keyPress;Key_Freeze"
                                                 << "ERROR: Invalid argument for keyPress 'Key_Freeze'";
        QTest::newRow("keyPress Qt name of a device key") << "tool;keyPress;Qt::Key_Freeze"
                                                          << "ERROR: Invalid argument for keyPress 'Qt::Key_Freeze'";
        QTest::newRow("keyPress two keys") << "tool;keyPress;Qt::Key_A;Qt::Key_B"
                                           << "ERROR: Invalid number of arguments 2, required 1!";
        QTest::newRow("TxMsgLen not a number") << "tool;TxMsgLen;ten"
                                               << "ERROR: Invalid TX message length ten!";
        QTest::newRow("TxMsgLen zero") << "tool;TxMsgLen;0"
                                       << "ERROR: Invalid TX message length 0!";
        QTest::newRow("TxMsgLen negative") << "tool;TxMsgLen;-5"
                                           << "ERROR: Invalid TX message length -5!";
        QTest::newRow("TxMsgLen missing") << "tool;TxMsgLen"
                                          << "ERROR: Invalid number of arguments 0, required 1!";
        QTest::newRow("upgrade missing") << "tool;upgrade"
                                         << "ERROR: Invalid number of arguments 0, required 1!";
    }
    void requestsAreAnswered()
    {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QCOMPARE(ask(request), reply);
    }

    void emptyFieldsAreDropped()
    {
        QVERIFY(m_unit.pushChange(S::DEPTH_INDEX, "3"));
        QCOMPARE(ask(QStringLiteral("tool;;get;;DEPTH_INDEX;")), QStringLiteral("OK: 3"));
        QCOMPARE(ask(QStringLiteral(";tool;get;DEPTH_INDEX")), QStringLiteral("OK: 3"));
    }

    void setReachesTheControlManager()
    {
        m_unit.clearReceived();
        QCOMPARE(ask(QStringLiteral("tool;set;GAIN;33")), QStringLiteral("OK: GAIN = 33"));
        QCOMPARE(m_unit.settingWrites(), QStringList{"GAIN=33/2"});
        // The value it already holds is no failure.
        QCOMPARE(ask(QStringLiteral("tool;set;GAIN;33")), QStringLiteral("OK: GAIN = 33"));
        QCOMPARE(ask(QStringLiteral("tool;get;GAIN")), QStringLiteral("OK: 33"));
    }

    void setSelectsAnOptionByItsText()
    {
        QVERIFY(m_unit.pushValue(S::FREQUENCY_INDEX, "0"));
        m_unit.clearReceived();
        QCOMPARE(ask(QStringLiteral("tool;set;FREQUENCY;5000")), QStringLiteral("OK: FREQUENCY_INDEX = 2"));
        QCOMPARE(m_unit.settingWrites(), QStringList{"FREQUENCY_INDEX=2/2"});
        QCOMPARE(ask(QStringLiteral("tool;set;FREQUENCY;5000")), QStringLiteral("OK: FREQUENCY_INDEX = 2"));
        QCOMPARE(ask(QStringLiteral("tool;set;FREQUENCY;2500")), QStringLiteral("OK: FREQUENCY_INDEX = 0"));
    }

    void listGivesJson()
    {
        QVERIFY(m_unit.pushValue(S::GAIN, "20"));
        QVERIFY(m_unit.pushLimits(S::GAIN, 0, 54, 2, true));
        QString reply = ask(QStringLiteral("tool;list;GAIN"));
        QVERIFY2(reply.startsWith(QLatin1String("OK: ")), qPrintable(reply));
        const QString json = reply.mid(4);
        // The members in their order, without blanks.
        QVERIFY2(
            QRegularExpression(
                QStringLiteral(R"(^\{"current":[^,]+,"default":[^,]+,"enabled":true,"min":0,"max":54,"step":2\}$)"))
                .match(json)
                .hasMatch(),
            qPrintable(json));
        QJsonParseError error;
        const QJsonDocument one = QJsonDocument::fromJson(json.toUtf8(), &error);
        QVERIFY2(one.isObject(), qPrintable(error.errorString()));
        // A setting with a numeric range gives numbers, though the control
        // manager delivers its value as text.
        QVERIFY2(one.object().value("current").isDouble(), qPrintable(json));
        QCOMPARE(one.object().value("current").toInt(), 20);
        QVERIFY2(one.object().value("default").isDouble(), qPrintable(json));

        // Text with quotes, backslashes and control characters stays one
        // JSON string.
        const QString awkward = QStringLiteral("Bessie \"the 2nd\" \\ barn\t7");
        QCOMPARE(ask(QStringLiteral("tool;set;PATIENT_ID;") + awkward), QStringLiteral("OK: PATIENT_ID = ") + awkward);
        reply = ask(QStringLiteral("tool;list;PATIENT_ID"));
        const QJsonDocument text = QJsonDocument::fromJson(reply.mid(4).toUtf8(), &error);
        QVERIFY2(text.isObject(), qPrintable(reply + " " + error.errorString()));
        QVERIFY(text.object().value("current").isString());
        QCOMPARE(text.object().value("current").toString(), awkward);
        // A text setting gives text, digits or not.
        QCOMPARE(ask(QStringLiteral("tool;set;PATIENT_ID;12345")), QStringLiteral("OK: PATIENT_ID = 12345"));
        const QJsonDocument digits = QJsonDocument::fromJson(ask(QStringLiteral("tool;list;PATIENT_ID")).mid(4).toUtf8());
        QVERIFY(digits.object().value("current").isString());
        QCOMPARE(digits.object().value("current").toString(), QStringLiteral("12345"));

        // The whole list: one member per key of the enumeration, in order.
        auto c = client();
        QVERIFY(c);
        c->send(QStringLiteral("tool;list"));
        Message message;
        QVERIFY(c->reply(message, 60000));
        const QString all = message.text();
        QVERIFY(all.startsWith(QLatin1String("OK: {\"INVALID\":{\"error\":")));
        const QJsonDocument whole = QJsonDocument::fromJson(all.mid(4).toUtf8(), &error);
        QVERIFY2(whole.isObject(), qPrintable(error.errorString()));
        const QMetaEnum ids = QMetaEnum::fromType<S::SettingId>();
        QCOMPARE(whole.object().size(), ids.keyCount());
        QVERIFY(whole.object().contains("LAST_SETTING"));
        QVERIFY(whole.object().value("GAIN").toObject().value("current").isDouble());
        QCOMPARE(whole.object().value("GAIN").toObject().value("current").toInt(), 20);
        QVERIFY(whole.object().value("PATIENT_ID").toObject().value("current").isString());

        reply = ask(QStringLiteral("tool;list;--names-only"));
        const QStringList names = reply.mid(4).split(QLatin1Char('\n'));
        QCOMPARE(names.size(), ids.keyCount());
        QCOMPARE(names.first(), QStringLiteral("INVALID"));
        QCOMPARE(names.last(), QStringLiteral("LAST_SETTING"));
    }

    void repliesAreChunkedPerConnection_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("chunks");
        // "OK: max TX message length 14": 28 characters.
        QTest::newRow("two whole chunks") << 14 << QList<int>{14, 14};
        QTest::newRow("a remainder is one more chunk") << 13 << QList<int>{13, 13, 2};
        QTest::newRow("one character each") << 1 << QList<int>(27, 1);
    }
    void repliesAreChunkedPerConnection()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, chunks);
        auto c = client();
        auto other = client();
        QVERIFY(c && other);
        c->send(QStringLiteral("tool;TxMsgLen;%1").arg(length));
        Message message;
        QVERIFY(c->reply(message));
        // The new length already applies to its own reply.
        QCOMPARE(message.text(), QStringLiteral("OK: max TX message length %1").arg(length));
        QList<int> sizes;
        for (const QString &chunk : std::as_const(message.chunks))
            sizes << int(chunk.size());
        QCOMPARE(sizes, chunks);
        QCOMPARE(message.lengthWord, quint32(message.text().size() + 4));

        // Another connection keeps its own length.
        other->send(QStringLiteral("tool;get;INVALID"));
        QVERIFY(other->reply(message));
        QCOMPARE(message.chunks.size(), 1);
    }

    void everyRequestOfOneWriteIsAnswered()
    {
        auto c = client();
        QVERIFY(c);
        c->sendRaw(IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_A"))
            + IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_B"))
            + IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_C")).left(10));
        Message first, second, third;
        QVERIFY(c->reply(first));
        QVERIFY(c->reply(second));
        QCOMPARE(first.text(), QStringLiteral("ERROR: Setting 'NO_A' not found"));
        QCOMPARE(second.text(), QStringLiteral("ERROR: Setting 'NO_B' not found"));
        // The rest of the third comes later, byte by byte.
        QVERIFY(!c->reply(third, 200));
        const QByteArray rest = IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_C")).mid(10);
        // Each byte leaves at once (no delay on the test's socket), and the
        // server, in this process, takes what has arrived before the next.
        for (char byte : rest) {
            c->sendRaw(QByteArray(1, byte));
            QCoreApplication::processEvents();
        }
        QVERIFY(c->reply(third));
        QCOMPARE(third.text(), QStringLiteral("ERROR: Setting 'NO_C' not found"));
    }

    void manyClientsAtOnceAreAllAnswered()
    {
        constexpr int kClients = 50;
        QTRY_COMPARE(m_server->clientCount(), 0);
        std::vector<std::unique_ptr<IpcTestClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(client());
            QVERIFY(clients.back());
        }
        for (int i = 0; i < kClients; ++i)
            clients[i]->send(QStringLiteral("tool%1;get;NO_%1").arg(i));
        for (int i = 0; i < kClients; ++i) {
            Message message;
            QVERIFY(clients[i]->reply(message));
            QCOMPARE(message.text(), QStringLiteral("ERROR: Setting 'NO_%1' not found").arg(i));
        }
        QCOMPARE(m_server->clientCount(), kClients);
        clients.clear();
        QTRY_COMPARE(m_server->clientCount(), 0);
    }

    void brokenFramingClosesOnlyItsConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("4 GB announced") << word(0xffffffffu) + word(0xfffffffbu) + QByteArray(64, 'x');
        QTest::newRow("size below 4") << word(2) + word(0);
        QTest::newRow("above 64 KiB") << word(64 * 1024 + 2);
        QTest::newRow("above 64 KiB, sent in full") << word(1024 * 1024) + QByteArray(1024 * 1024, 'x');
        QTest::newRow("count not size minus 4") << word(10) + word(2) + QByteArray(6, 'x');
        QTest::newRow("odd count") << word(7) + word(3) + QByteArray(3, 'x');
    }
    void brokenFramingClosesOnlyItsConnection()
    {
        QFETCH(QByteArray, bytes);
        auto bystander = client();
        auto broken = client();
        QVERIFY(bystander && broken);
        QCOMPARE(bystander->ask(QStringLiteral("tool;TxMsgLen;100")), QStringLiteral("OK: max TX message length 100"));
        broken->sendRaw(bytes);
        QVERIFY(broken->closedByServer());
        QCOMPARE(bystander->ask(QStringLiteral("tool;get;NO_X")), QStringLiteral("ERROR: Setting 'NO_X' not found"));
    }

    // A tool that goes half way through a request, closing or resetting its
    // end: only its own connection ends.
    void peerLeavingMidRequestEndsOnlyItsConnection_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("closed") << false;
        QTest::newRow("reset") << true;
    }
    void peerLeavingMidRequestEndsOnlyItsConnection()
    {
        QFETCH(bool, reset);
        QTRY_COMPARE(m_server->clientCount(), 0);
        auto bystander = client();
        auto leaving = client();
        QVERIFY(bystander && leaving);
        QTRY_COMPARE(m_server->clientCount(), 2);
        leaving->sendRaw(IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_Y")).left(9));
        QCOMPARE(leaving->socket().bytesToWrite(), qint64(0));
        if (reset) {
            const linger hard{1, 0};
            QCOMPARE(
                ::setsockopt(int(leaving->socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
        }
        leaving->socket().abort();
        QTRY_COMPARE(m_server->clientCount(), 1);
        QCOMPARE(bystander->ask(QStringLiteral("tool;get;NO_Z")), QStringLiteral("ERROR: Setting 'NO_Z' not found"));
    }

    void nullRequestWithItsSizeIsValid()
    {
        auto c = client();
        QVERIFY(c);
        c->sendRaw(word(4) + word(0xffffffffu));
        Message message;
        QVERIFY(c->reply(message));
        QCOMPARE(message.text(), QStringLiteral("ERROR: empty message received\n\n") + kCommands);
    }

    // A tool that sends many requests and reads no reply: the connection's
    // unsent replies stay within a bound (its requests wait meanwhile), and
    // once the tool reads, every request is answered, in order.
    void unreadRepliesHoldBackFurtherRequests()
    {
        LoopbackTcpServer listener;
        QVERIFY(listener.listen(Ipv4Address::localHost(), 0));
        IpcTestClient tool;
        // Takes next to nothing off the connection while it does not read.
        tool.socket().setReadBufferSize(16);
        QVERIFY(tool.connectTo(listener.serverPort()));
        QPointer<LoopbackTcpConnection> socket;
        QVERIFY(QTest::qWaitFor([&] { return (socket = listener.nextPendingConnection()) != nullptr; }, 10000));
        QPointer<IpcClient> connection = new IpcClient(socket);
        const auto end = qScopeGuard([&] { delete connection; });

        // Large replies first, then more small requests than the socket
        // holds while it waits.
        constexpr int kLists = 300;
        constexpr int kGets = 4000;
        QByteArray requests;
        for (int i = 0; i < kLists; ++i)
            requests += IpcFrames::encodeRequest(QStringLiteral("tool;list"));
        for (int i = 0; i < kGets; ++i)
            requests += IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_%1").arg(i));
        QVERIFY(requests.size() > 2 * IpcFrames::kMaxRequestSize);
        tool.sendRaw(requests);
        qint64 peak = 0;
        const auto sample = [&] {
            if (socket)
                peak = std::max(peak, socket->bytesToWrite());
        };
        // The system's buffers are full once replies wait in the socket.
        QTRY_VERIFY_WITH_TIMEOUT((sample(), socket && socket->bytesToWrite() > 0), 60000);

        tool.socket().setReadBufferSize(0);
        IpcFrames::ReplyReader reader;
        int answered = 0;
        qint64 largest = 0;
        QString wrong;
        const bool all = QTest::qWaitFor(
            [&] {
                sample();
                reader.append(tool.socket().readAll());
                Message message;
                IpcFrames::ReplyReader::Status status;
                while ((status = reader.next(message)) == IpcFrames::ReplyReader::Reply) {
                    const QString expected = answered < kLists
                        ? QStringLiteral("OK: {\"INVALID\":")
                        : QStringLiteral("ERROR: Setting 'NO_%1' not found").arg(answered - kLists);
                    if (!message.text().startsWith(expected)) {
                        wrong = message.text().left(80);
                        return true;
                    }
                    largest = std::max(largest, qint64(IpcFrames::encodeReply(message.text(), 8192).size()));
                    ++answered;
                }
                return status == IpcFrames::ReplyReader::Broken || answered == kLists + kGets;
            },
            120000);
        QVERIFY2(all, qPrintable(QStringLiteral("%1 replies").arg(answered)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(answered, kLists + kGets);
        QVERIFY2(peak <= IpcClient::kMaxUnsentBytes + largest,
            qPrintable(QStringLiteral("%1 bytes waited unsent").arg(peak)));
    }

    // A tool that sends a whole batch and then shuts down its writing side
    // (its end of file) gets every reply, in order, and then the end of the
    // connection: the server stops reading at the end of file, sends what is
    // queued, then closes. The replies are more than the system's buffers
    // and the server's bound on unsent replies hold.
    void aToolThatShutsDownItsWritingGetsEveryReply()
    {
        QTRY_COMPARE(m_server->clientCount(), 0);
        constexpr int kLists = 300;
        constexpr int kGets = 100;
        QByteArray requests;
        for (int i = 0; i < kLists; ++i)
            requests += IpcFrames::encodeRequest(QStringLiteral("tool;list"));
        for (int i = 0; i < kGets; ++i)
            requests += IpcFrames::encodeRequest(QStringLiteral("tool;get;NO_%1").arg(i));
        RawTool tool;
        QVERIFY(tool.connectTo(port()));
        tool.send(requests);
        bool shut = false;
        const bool ended = QTest::qWaitFor(
            [&] {
                if (!shut && tool.pushOut()) {
                    tool.shutDownWriting();
                    shut = true;
                }
                // Like the tool: the replies are read once the batch is out.
                if (shut)
                    tool.read();
                return tool.ended();
            },
            120000);
        QVERIFY(ended);
        QCOMPARE(tool.replies.size(), kLists + kGets);
        for (int i = 0; i < kLists + kGets; ++i) {
            const QString expected = i < kLists ? QStringLiteral("OK: {\"INVALID\":")
                                                : QStringLiteral("ERROR: Setting 'NO_%1' not found").arg(i - kLists);
            QVERIFY2(tool.replies.at(i).startsWith(expected), qPrintable(tool.replies.at(i).left(80)));
        }
        QTRY_COMPARE(m_server->clientCount(), 0);
    }

    // A tool's backlog is answered a bounded part per pass of the event
    // loop, so the GUI thread's other work keeps its turn: the system
    // manager's PING to the front end's mailbox and another tool's request,
    // both sent once the backlog's replies begin to come, are answered
    // while most of the backlog is still unanswered. Each pass is one call
    // of processEvents(); the tools and the system manager read between
    // passes.
    void aBacklogLeavesThePingAndOtherToolsTheirTurn()
    {
        QTRY_COMPARE(m_server->clientCount(), 0);
        constexpr int kBacklog = 2000;
        QByteArray requests;
        for (int i = 0; i < kBacklog; ++i)
            requests += IpcFrames::encodeRequest(QStringLiteral("t;get;N%1").arg(i));
        // One read of the server takes the whole backlog.
        QVERIFY(requests.size() <= qsizetype(IpcFrames::kMaxRequestSize));
        RawTool busy;
        RawTool other;
        QVERIFY(busy.connectTo(port()));
        QVERIFY(other.connectTo(port()));
        QTRY_COMPARE(m_server->clientCount(), 2);
        SystemManagerMailbox mailbox(0);
        QVERIFY(mailbox.isOpen());
        QUdpSocket systemManager;
        QVERIFY(systemManager.bind(QHostAddress::LocalHost, 0));

        busy.send(requests);
        bool asked = false;
        qsizetype beforeOther = -1;
        qsizetype beforePing = -1;
        QDeadlineTimer guard(120000);
        while ((busy.replies.size() < kBacklog || beforeOther < 0 || beforePing < 0) && !guard.hasExpired()) {
            QCoreApplication::processEvents();
            busy.pushOut();
            busy.read();
            if (!asked && !busy.replies.isEmpty()) {
                QByteArray ping(8, '\0');
                qToLittleEndian<qint32>(CPF_IPC_MSG_PING, ping.data());
                QCOMPARE(systemManager.writeDatagram(ping, QHostAddress::LocalHost, mailbox.port()), qint64(8));
                other.send(IpcFrames::encodeRequest(QStringLiteral("t;get;OTHER")));
                asked = true;
            }
            other.read();
            if (beforeOther < 0 && !other.replies.isEmpty())
                beforeOther = busy.replies.size();
            while (systemManager.hasPendingDatagrams()) {
                const QByteArray answer = systemManager.receiveDatagram().data();
                if (beforePing < 0 && answer.size() >= 4
                    && qFromLittleEndian<qint32>(answer.constData()) == CPF_IPC_MSG_PING_ACK)
                    beforePing = busy.replies.size();
            }
        }
        QCOMPARE(busy.replies.size(), kBacklog);
        QCOMPARE(busy.replies.last(), QStringLiteral("ERROR: Setting 'N%1' not found").arg(kBacklog - 1));
        QCOMPARE(other.replies, QStringList{"ERROR: Setting 'OTHER' not found"});
        QVERIFY2(beforePing >= 0 && beforePing < kBacklog / 4,
            qPrintable(QStringLiteral("%1 of %2 backlog replies came before the PING's").arg(beforePing).arg(kBacklog)));
        QVERIFY2(beforeOther < kBacklog / 4,
            qPrintable(QStringLiteral("%1 of %2 backlog replies came before the other tool's").arg(beforeOther).arg(kBacklog)));
    }

    // Many tools that send and do not read: the replies the server holds
    // unsent for them all together stay within its bound (and one reply
    // more), however many they are; meanwhile a tool that reads is still
    // answered; and once they read, each gets every reply, in order.
    void unreadRepliesOfManyToolsStayWithinTheServersBound()
    {
        QTRY_COMPARE(m_server->clientCount(), 0);
        constexpr int kTools = 10;
        constexpr int kLists = 64;
        const qint64 largest = listReplySize();
        QVERIFY(largest > 0);
        // Together they could hold more than the bound, each its own bound
        // of replies beyond what the system's buffers take of them (about
        // 2 MB each with the smallest receive buffer, on loopback).
        QVERIFY(kTools * IpcClient::kMaxUnsentBytes > IpcClient::kMaxUnsentBytesInAll + largest);
        QVERIFY(kLists * largest > 2 * 1024 * 1024 + IpcClient::kMaxUnsentBytes + largest);

        std::vector<std::unique_ptr<RawTool>> tools;
        QByteArray requests;
        for (int i = 0; i < kLists; ++i)
            requests += IpcFrames::encodeRequest(QStringLiteral("tool;list"));
        for (int t = 0; t < kTools; ++t) {
            tools.push_back(std::make_unique<RawTool>());
            QVERIFY(tools.back()->connectTo(port(), 1));
            QVERIFY(tools.back()->pushOutWhole(requests));
        }
        QTRY_COMPARE(m_server->clientCount(), kTools);

        // Passes of the event loop, one call of processEvents() each, until
        // done says so.
        qint64 peak = 0;
        const auto passes = [&](const std::function<bool()> &done) {
            QDeadlineTimer guard(120000);
            while (!guard.hasExpired()) {
                QCoreApplication::processEvents();
                peak = std::max(peak, m_server->unsentBytes());
                if (done())
                    return true;
            }
            return false;
        };
        // The connections that hold replies stop at half the bound ...
        QVERIFY2(passes([&] { return m_server->unsentBytes() >= IpcClient::kMaxUnsentBytesInAll / 2; }),
            qPrintable(QStringLiteral("%1 bytes unsent").arg(m_server->unsentBytes())));
        // ... and what they leave is for a tool that reads.
        RawTool reader;
        QVERIFY(reader.connectTo(port()));
        reader.send(IpcFrames::encodeRequest(QStringLiteral("tool;get;READER")));
        QVERIFY(passes([&] {
            reader.read();
            return !reader.replies.isEmpty();
        }));
        QCOMPARE(reader.replies, QStringList{"ERROR: Setting 'READER' not found"});
        int pass = 0;
        QVERIFY(passes([&] { return ++pass == 200; }));
        QVERIFY2(peak <= IpcClient::kMaxUnsentBytesInAll + largest,
            qPrintable(QStringLiteral("%1 bytes waited unsent for %2 tools").arg(peak).arg(kTools)));

        QVERIFY(passes([&] {
            bool done = true;
            for (const auto &tool : tools) {
                tool->read();
                done = done && tool->replies.size() >= kLists;
            }
            return done;
        }));
        for (const auto &tool : tools) {
            QCOMPARE(tool->replies.size(), kLists);
            for (const QString &reply : std::as_const(tool->replies))
                QVERIFY2(reply.startsWith(u"OK: {\"INVALID\":"), qPrintable(reply.left(80)));
        }
        QVERIFY2(peak <= IpcClient::kMaxUnsentBytesInAll + largest,
            qPrintable(QStringLiteral("%1 bytes waited unsent for %2 tools").arg(peak).arg(kTools)));
    }

    // While many tools pipeline "list", one pass of the event loop answers
    // one pass's share of them in all, not a batch of each: the system
    // manager's PING is answered after a few replies at most. Each pass is
    // one call of processEvents(); the tools read between passes.
    void aPingWaitsAboutOnePassWhileManyToolsPipeline()
    {
        QTRY_COMPARE(m_server->clientCount(), 0);
        constexpr int kTools = 100;
        constexpr int kLists = 3;
        std::vector<std::unique_ptr<RawTool>> tools;
        QByteArray requests;
        for (int i = 0; i < kLists; ++i)
            requests += IpcFrames::encodeRequest(QStringLiteral("tool;list"));
        // Each taken by the server before the next comes: more than its
        // backlog of connections at once would wait.
        for (int t = 0; t < kTools; ++t) {
            tools.push_back(std::make_unique<RawTool>());
            QVERIFY(tools.back()->connectTo(port()));
            QTRY_COMPARE(m_server->clientCount(), t + 1);
        }
        SystemManagerMailbox mailbox(0);
        QVERIFY(mailbox.isOpen());
        QUdpSocket systemManager;
        QVERIFY(systemManager.bind(QHostAddress::LocalHost, 0));

        for (const auto &tool : tools)
            tool->send(requests);
        const auto replies = [&] {
            qsizetype n = 0;
            for (const auto &tool : tools) {
                tool->pushOut();
                tool->read();
                n += tool->replies.size();
            }
            return n;
        };
        qsizetype atPing = -1;
        qsizetype atAnswer = -1;
        qsizetype answered = 0;
        QDeadlineTimer guard(120000);
        while ((answered < kTools * kLists || atAnswer < 0) && !guard.hasExpired()) {
            QCoreApplication::processEvents();
            answered = replies();
            if (atPing < 0 && answered > 0) {
                atPing = answered;
                QByteArray ping(8, '\0');
                qToLittleEndian<qint32>(CPF_IPC_MSG_PING, ping.data());
                QCOMPARE(systemManager.writeDatagram(ping, QHostAddress::LocalHost, mailbox.port()), qint64(8));
            }
            while (systemManager.hasPendingDatagrams()) {
                const QByteArray answer = systemManager.receiveDatagram().data();
                if (atAnswer < 0 && answer.size() >= 4
                    && qFromLittleEndian<qint32>(answer.constData()) == CPF_IPC_MSG_PING_ACK)
                    atAnswer = answered;
            }
        }
        QCOMPARE(answered, qsizetype(kTools * kLists));
        for (const auto &tool : tools) {
            QCOMPARE(tool->replies.size(), kLists);
            for (const QString &reply : std::as_const(tool->replies))
                QVERIFY2(reply.startsWith(u"OK: {\"INVALID\":"), qPrintable(reply.left(80)));
        }
        QVERIFY(atAnswer >= 0);
        QVERIFY2(atAnswer - atPing < IpcClient::kMaxRequestsPerPass,
            qPrintable(QStringLiteral("%1 replies came between the PING and its answer").arg(atAnswer - atPing)));
    }

    void keyPressIsPostedToTheFocusWidget_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("freeze") << "KeyContainer::Key_Freeze" << int(Qt::Key_F17) << "F17";
        QTest::newRow("device key without text") << "KeyContainer::Key_Select" << int(Qt::Key_Return) << "";
        QTest::newRow("Qt name after the device prefix") << "KeyContainer::Key_F2" << int(Qt::Key_F2) << "F2";
        // Letters as the keypad sends them: upper-case code, lower-case text.
        QTest::newRow("letter") << "Qt::Key_Q" << int(Qt::Key_Q) << "q";
        QTest::newRow("digit") << "Qt::Key_7" << int(Qt::Key_7) << "7";
        QTest::newRow("F35") << "Qt::Key_F35" << int(Qt::Key_F35) << "F35";
        QTest::newRow("other key") << "Qt::Key_Escape" << int(Qt::Key_Escape) << "";
    }
    void keyPressIsPostedToTheFocusWidget()
    {
        QFETCH(QString, argument);
        QFETCH(int, code);
        QFETCH(QString, text);
        KeyTarget target;
        target.setFocusPolicy(Qt::StrongFocus);
        QVERIFY(showActive(&target));
        target.setFocus();
        QTRY_VERIFY(target.hasFocus());
        QCOMPARE(ask(QStringLiteral("tool;keyPress;") + argument),
            QStringLiteral("OK: post key press event for ") + argument);
        QTRY_COMPARE(target.presses.size(), 1);
        QCOMPARE(target.presses.first().first, code);
        QCOMPARE(target.presses.first().second, text);
    }

    void upgradeStartsTheReboot()
    {
        putPackage(QStringLiteral("sdb1"), QStringLiteral("ZOL3-2.1.tar"));
        QVERIFY(m_boot->set(QStringLiteral("modelId"), QStringLiteral("ZOL3")));
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        QCOMPARE(ask(QStringLiteral("tool;upgrade;ZOL3-2.1.tar")),
            QStringLiteral("OK: reboot system to upgrade to ZOL3-2.1.tar"));
        QCOMPARE(m_boot->value(QStringLiteral("upgrade")), std::optional<QString>(QStringLiteral("2.1")));
        const QString script = host(QString::fromLatin1(kScript));
        QCOMPARE(readDeviceFile(QString::fromLatin1(kScript)),
            "#!/bin/sh\nsleep 2\n" + QFile::encodeName(host(QString::fromLatin1(kTelinit))) + " 6\n");
        QVERIFY(QFileInfo(script).permissions() & QFileDevice::ExeOwner);
        // After the script's pause, which leaves the reply time to go out: at
        // least two seconds after the question, however busy the machine.
        // (Whether it has come already when the reply is read depends on the
        // machine's speed, not on the front end.)
        QTRY_COMPARE_WITH_TIMEOUT(telinitCalls(), QList<QStringList>{{"6"}}, 10000);
        QVERIFY2(sinceAsked.elapsed() >= 1800, qPrintable(QString::number(sinceAsked.elapsed())));
        // The script ends with its telinit: nothing of it runs into later tests.
        QTRY_VERIFY_WITH_TIMEOUT(ProcessControl::running(script).isEmpty(), 10000);
        m_boot->set(QStringLiteral("modelId"), modelName().toUpper());
    }

    void upgradeRefusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("canUpgrade");
        QTest::addColumn<QString>("reply");
        const QString notFound = QStringLiteral("ERROR: Could not find upgrade file %1 on /media/sda1 or /media/sdb1");
        QTest::newRow("not supported") << "ZOL3-2.1.tar"
                                       << "no"
                                       << "ERROR: Upgrading from veltrin is not supported!";
        QTest::newRow("supported only as yes") << "ZOL3-2.1.tar"
                                               << "Yes"
                                               << "ERROR: Upgrading from veltrin is not supported!";
        QTest::newRow("missing") << "ZOL3-9.9.tar"
                                 << "yes" << notFound.arg("ZOL3-9.9.tar");
        QTest::newRow("wrong model") << "ABC-2.1.tar"
                                     << "yes"
                                     << "ERROR: Invalid upgrade file ABC-2.1.tar for model ZOL3";
        QTest::newRow("model in another case") << "zol3-2.1.tar"
                                               << "yes"
                                               << "ERROR: Invalid upgrade file zol3-2.1.tar for model ZOL3";
        // Names that would leave the stick's folder, or carry shell text into
        // the boot variable, are not even looked for.
        QTest::newRow("path") << "../sda1/ZOL3-2.1.tar"
                              << "yes" << notFound.arg("../sda1/ZOL3-2.1.tar");
        QTest::newRow("hidden") << ".ZOL3-2.1.tar"
                                << "yes" << notFound.arg(".ZOL3-2.1.tar");
        QTest::newRow("shell text") << "ZOL3-2.1$(reboot).tar"
                                    << "yes" << notFound.arg("ZOL3-2.1$(reboot).tar");
        QTest::newRow("blank") << "ZOL3-2 1.tar"
                               << "yes" << notFound.arg("ZOL3-2 1.tar");
    }
    void upgradeRefusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, canUpgrade);
        QFETCH(QString, reply);
        QVERIFY(m_boot->set(QStringLiteral("modelId"), QStringLiteral("ZOL3")));
        QVERIFY(m_boot->set(QStringLiteral("canUpgrade"), canUpgrade));
        for (const char *name :
            {"ZOL3-2.1.tar", "ABC-2.1.tar", "zol3-2.1.tar", ".ZOL3-2.1.tar", "ZOL3-2.1$(reboot).tar", "ZOL3-2 1.tar"})
            putPackage(QStringLiteral("sda1"), QString::fromUtf8(name));
        QCOMPARE(ask(QStringLiteral("tool;upgrade;") + file), reply);
        QVERIFY(!m_boot->value(QStringLiteral("upgrade")));
        QVERIFY(!QFileInfo::exists(host(QString::fromLatin1(kScript))));
        m_boot->set(QStringLiteral("modelId"), modelName().toUpper());
    }

    void upgradeWithoutModelId()
    {
        QVERIFY(m_boot->clear(QStringLiteral("modelId")));
        putPackage(QStringLiteral("sda1"), QStringLiteral("ZOL3-2.1.tar"));
        QCOMPARE(
            ask(QStringLiteral("tool;upgrade;ZOL3-2.1.tar")), QStringLiteral("ERROR: Model ID is not set in u-boot!"));
        QVERIFY(m_boot->set(QStringLiteral("modelId"), modelName().toUpper()));
    }

    void failingSetenvLeavesNoScript()
    {
        QVERIFY(m_boot->set(QStringLiteral("modelId"), QStringLiteral("ZOL3")));
        putPackage(QStringLiteral("sda1"), QStringLiteral("ZOL3-2.1.tar"));
        const QString setenv = host(QStringLiteral("/sbin/fw_setenv"));
        QVERIFY(QFileInfo::exists(setenv) || QFileInfo::exists(host(QStringLiteral("/usr/sbin/fw_setenv")))
            || QFileInfo::exists(host(QStringLiteral("/usr/bin/fw_setenv"))));
        QStringList moved;
        for (const char *dir : {"/usr/local/veltrin/bin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
            const QString path = host(QString::fromLatin1(dir) + QStringLiteral("/fw_setenv"));
            if (QFile::rename(path, path + ".away"))
                moved << path;
        }
        QCOMPARE(ask(QStringLiteral("tool;upgrade;ZOL3-2.1.tar")),
            QStringLiteral("ERROR: Failed to set u-boot variable 'upgrade' to '2.1'"));
        QVERIFY(!QFileInfo::exists(host(QString::fromLatin1(kScript))));
        for (const QString &path : std::as_const(moved))
            QVERIFY(QFile::rename(path + ".away", path));
        QVERIFY(m_boot->set(QStringLiteral("modelId"), modelName().toUpper()));
        // No reboot follows: the reply names the failed setenv, which ends the
        // request before the script would start; no process runs the script,
        // and its telinit was never called.
        QVERIFY(ProcessControl::running(host(QString::fromLatin1(kScript))).isEmpty());
        QVERIFY(telinitCalls().isEmpty());
    }

    // A link another process left at the script's path is replaced, not
    // written through.
    void upgradeScriptDoesNotFollowALink()
    {
        QVERIFY(m_boot->set(QStringLiteral("modelId"), QStringLiteral("ZOL3")));
        putPackage(QStringLiteral("sda1"), QStringLiteral("ZOL3-3.0.tar"));
        QVERIFY(writeDeviceFile(QStringLiteral("/home/root/precious"), "keep me"));
        const QString script = host(QString::fromLatin1(kScript));
        QVERIFY(QFile::link(host(QStringLiteral("/home/root/precious")), script));
        QCOMPARE(ask(QStringLiteral("tool;upgrade;ZOL3-3.0.tar")),
            QStringLiteral("OK: reboot system to upgrade to ZOL3-3.0.tar"));
        QCOMPARE(readDeviceFile(QStringLiteral("/home/root/precious")), QByteArray("keep me"));
        QVERIFY(!QFileInfo(script).isSymLink());
        QVERIFY(readDeviceFile(QString::fromLatin1(kScript)).startsWith("#!/bin/sh\n"));
        QTRY_COMPARE_WITH_TIMEOUT(telinitCalls().size(), 1, 10000);
        m_boot->set(QStringLiteral("modelId"), modelName().toUpper());
    }

    // Last: the server goes with its clients still connected.
    void serverDeletesItsClients()
    {
        auto c = client();
        QVERIFY(c);
        QCOMPARE(c->ask(QStringLiteral("tool;TxMsgLen;5")), QStringLiteral("OK: max TX message length 5"));
        QCOMPARE(m_server->clientCount(), 1);
        m_server.reset();
        QVERIFY(c->closedByServer());
    }
};

QTEST_MAIN(TestIpcClient)
#include "tst_ipcclient.moc"
