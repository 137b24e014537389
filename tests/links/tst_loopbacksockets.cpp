// The loopback sockets under the links and the command server, against Qt's
// own sockets as the peers: a large write to a slow reader, a peer that
// floods past the read bound, peers that close or reset mid-stream, and
// datagrams of every length from two senders.

#include "Ipv4Address.h"
#include "LoopbackTcpConnection.h"
#include "LoopbackTcpServer.h"
#include "LoopbackUdpSocket.h"

#include <QHostAddress>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

#include <csignal>
#include <memory>
#include <set>

namespace {
constexpr int kGuardMs = 60000;

// 32-bit counters one after the other: a byte lost, doubled or moved shows.
QByteArray counters(qsizetype bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes; ++i)
        data[i] = char((i / 4) >> (8 * (i % 4)));
    return data;
}

// Where two byte strings first differ, for the failure message.
QByteArray firstDifference(const QByteArray &got, const QByteArray &expected)
{
    qsizetype i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i])
        ++i;
    return QByteArray("got ") + QByteArray::number(got.size()) + " of " + QByteArray::number(expected.size())
        + " bytes, first difference at " + QByteArray::number(i);
}

// Close sends a reset instead of the orderly end.
void resetOnClose(QTcpSocket &socket)
{
    const linger hard{1, 0};
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}
} // namespace

class TestLoopbackSockets : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackTcpServer> m_server;
    std::unique_ptr<QTcpSocket> m_peer;
    QPointer<LoopbackTcpConnection> m_connection;

    // A connection from m_peer, accepted by m_server.
    bool connectPeer()
    {
        m_peer = std::make_unique<QTcpSocket>();
        m_peer->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
        if (!m_peer->waitForConnected(kGuardMs))
            return false;
        return QTest::qWaitFor([&] { return (m_connection = m_server->nextPendingConnection()) != nullptr; }, kGuardMs);
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackTcpServer>();
        QVERIFY(m_server->listen(Ipv4Address::localHost(), 0));
        QVERIFY(m_server->serverPort() != 0);
    }

    void cleanup()
    {
        delete m_connection;
        m_peer.reset();
        m_server.reset();
    }

    // More than the system's buffers hold, in writes of odd sizes: the
    // connection keeps what the system did not take and sends it as the
    // reader makes room.
    void largeWriteReachesASlowReaderWholeAndInOrder()
    {
        QVERIFY(connectPeer());
        m_peer->setReadBufferSize(4096);
        qint64 reported = 0;
        connect(m_connection, &LoopbackTcpConnection::bytesWritten, this, [&](qint64 bytes) { reported += bytes; });

        const QByteArray payload = counters(24 * 1024 * 1024 + 3);
        const qsizetype cuts[] = {0, 1, 5 * 1024 * 1024 + 3, 5 * 1024 * 1024 + 4, payload.size()};
        for (size_t i = 0; i + 1 < std::size(cuts); ++i)
            QCOMPARE(m_connection->write(payload.mid(cuts[i], cuts[i + 1] - cuts[i])), qint64(cuts[i + 1] - cuts[i]));
        m_connection->flush();
        QVERIFY2(m_connection->bytesToWrite() > 0, "the system took it all: no partial write to test");

        // The reader takes what has come, a pass of its loop at a time.
        m_peer->setReadBufferSize(0);
        QByteArray received;
        const bool whole = QTest::qWaitFor(
            [&] {
                received += m_peer->readAll();
                return received.size() >= payload.size();
            },
            kGuardMs);
        QVERIFY2(whole && received == payload, firstDifference(received, payload).constData());
        QCOMPARE(m_connection->bytesToWrite(), qint64(0));
        QTRY_COMPARE_WITH_TIMEOUT(reported, qint64(payload.size()), kGuardMs);
        QVERIFY(m_connection->isValid());
    }

    // The buffer never holds more than its bound; the rest waits in the
    // system and arrives, in order, as the reader takes it.
    void readBoundHoldsAFloodingPeer()
    {
        QVERIFY(connectPeer());
        constexpr qint64 kBound = 16 * 1024 + 1;
        m_connection->setReadBufferSize(kBound);
        qint64 peak = 0;
        connect(m_connection, &LoopbackTcpConnection::readyRead, this,
            [&] { peak = std::max(peak, m_connection->bytesAvailable()); });

        const QByteArray flood = counters(2 * 1024 * 1024 + 1);
        m_peer->write(flood);
        QTRY_COMPARE_WITH_TIMEOUT(m_connection->bytesAvailable(), kBound, kGuardMs);

        QByteArray received;
        const bool whole = QTest::qWaitFor(
            [&] {
                received += m_connection->readAll();
                return received.size() >= flood.size();
            },
            kGuardMs);
        QVERIFY2(whole && received == flood, firstDifference(received, flood).constData());
        QVERIFY2(peak <= kBound, QByteArray::number(peak).constData());
    }

    // A short request costs the memory of a short request: what readAll()
    // hands over holds what came, not a block the size of a read. Each
    // request of the command tool once took 64 KiB of the heap.
    void aShortRequestTakesLittleMemory()
    {
        QVERIFY(connectPeer());
        m_connection->setReadBufferSize(64 * 1024);
        const QByteArray request("\x00\x00\x00\x0bget Gain", 15);
        m_peer->write(request);
        QTRY_COMPARE_WITH_TIMEOUT(m_connection->bytesAvailable(), qint64(request.size()), kGuardMs);
        const QByteArray received = m_connection->readAll();
        QCOMPARE(received, request);
        QVERIFY2(received.capacity() < 1024, QByteArray::number(received.capacity()).constData());
    }

    void peerEndingMidStreamGivesDisconnected_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("writesQueued");
        QTest::newRow("closed") << false << false;
        QTest::newRow("reset") << true << false;
        QTest::newRow("closed while writes queue") << false << true;
        QTest::newRow("reset while writes queue") << true << true;
    }
    void peerEndingMidStreamGivesDisconnected()
    {
        QFETCH(bool, reset);
        QFETCH(bool, writesQueued);
        QVERIFY(connectPeer());
        // Qt's sockets ignore SIGPIPE for the whole process; the front end
        // has none of them, so the connection must not raise it.
        const auto previous = std::signal(SIGPIPE, SIG_DFL);
        const auto restore = qScopeGuard([previous] { std::signal(SIGPIPE, previous); });
        QSignalSpy disconnected(m_connection.data(), &LoopbackTcpConnection::disconnected);
        QSignalSpy errors(m_connection.data(), &LoopbackTcpConnection::errorOccurred);
        QByteArray received;
        connect(m_connection, &LoopbackTcpConnection::readyRead, this, [&] { received += m_connection->readAll(); });

        if (writesQueued) {
            m_peer->setReadBufferSize(16);
            m_connection->write(counters(24 * 1024 * 1024));
            m_connection->flush();
            QVERIFY(m_connection->bytesToWrite() > 0);
        }
        // Half a request, then the peer goes.
        m_peer->write("half a req");
        QVERIFY(m_peer->waitForBytesWritten(kGuardMs));
        if (!writesQueued)
            QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("half a req"), kGuardMs);
        if (reset)
            resetOnClose(*m_peer);
        m_peer->abort();

        // Writing on into a closed connection must not raise SIGPIPE either.
        const bool ended = QTest::qWaitFor(
            [&] {
                if (m_connection && m_connection->isValid())
                    m_connection->write(QByteArray(4096, 'r'));
                return !disconnected.isEmpty();
            },
            kGuardMs);
        QVERIFY(ended);
        QCoreApplication::processEvents();
        QCOMPARE(disconnected.size(), 1);
        QCOMPARE(errors.size(), 0);
        QVERIFY(!m_connection->isValid());
        QCOMPARE(m_connection->bytesToWrite(), qint64(0));
        QCOMPARE(m_connection->write("late"), qint64(-1));
        if (!reset && !writesQueued)
            QCOMPARE(received, QByteArray("half a req"));
    }

    // A peer that shuts down its writing side (its end of file) ends the
    // reading only: readChannelFinished() after the data, and the
    // connection stays open for the reply. disconnectFromHost() closes it
    // once all that was queued, more than the system's buffers hold, went
    // out whole; with nothing queued, at once.
    void endOfFileEndsOnlyTheReading_data()
    {
        QTest::addColumn<qsizetype>("replyBytes");
        QTest::newRow("reply queued") << qsizetype(24 * 1024 * 1024 + 3);
        QTest::newRow("nothing queued") << qsizetype(0);
    }
    void endOfFileEndsOnlyTheReading()
    {
        QFETCH(qsizetype, replyBytes);
        QVERIFY(connectPeer());
        QSignalSpy finished(m_connection.data(), &LoopbackTcpConnection::readChannelFinished);
        QSignalSpy disconnected(m_connection.data(), &LoopbackTcpConnection::disconnected);
        QByteArray received;
        connect(m_connection, &LoopbackTcpConnection::readyRead, this, [&] { received += m_connection->readAll(); });
        m_peer->write("request");
        QVERIFY(m_peer->waitForBytesWritten(kGuardMs));
        QCOMPARE(::shutdown(int(m_peer->socketDescriptor()), SHUT_WR), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kGuardMs);
        QCOMPARE(received, QByteArray("request"));
        QVERIFY(m_connection->isReadFinished());
        QVERIFY(m_connection->isValid());
        QCOMPARE(disconnected.size(), 0);

        const QByteArray reply = counters(replyBytes);
        m_peer->setReadBufferSize(4096);
        m_connection->write(reply);
        m_connection->flush();
        QCOMPARE(m_connection->bytesToWrite() > 0, replyBytes > 0);
        m_connection->disconnectFromHost();
        QCOMPARE(disconnected.size(), replyBytes > 0 ? 0 : 1);
        QCOMPARE(m_connection->isValid(), replyBytes > 0);

        m_peer->setReadBufferSize(0);
        QByteArray got;
        const bool whole = QTest::qWaitFor(
            [&] {
                got += m_peer->readAll();
                return got.size() >= reply.size() && m_peer->state() == QAbstractSocket::UnconnectedState;
            },
            kGuardMs);
        got += m_peer->readAll();
        QVERIFY2(whole && got == reply, firstDifference(got, reply).constData());
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, kGuardMs);
        QVERIFY(!m_connection->isValid());
        QCOMPARE(finished.size(), 1);
    }

    void abortClosesAtOnce()
    {
        QVERIFY(connectPeer());
        QSignalSpy disconnected(m_connection.data(), &LoopbackTcpConnection::disconnected);
        m_connection->write("dropped");
        m_connection->abort();
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(!m_connection->isValid());
        m_connection->abort();
        QCOMPARE(disconnected.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->state(), QAbstractSocket::UnconnectedState, kGuardMs);
    }

    void connectionsQueueUntilTaken()
    {
        QSignalSpy announced(m_server.get(), &LoopbackTcpServer::newConnection);
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < 5; ++i) {
            peers.push_back(std::make_unique<QTcpSocket>());
            peers.back()->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
            QVERIFY(peers.back()->waitForConnected(kGuardMs));
        }
        std::vector<std::unique_ptr<LoopbackTcpConnection>> taken;
        const bool all = QTest::qWaitFor(
            [&] {
                while (LoopbackTcpConnection *c = m_server->nextPendingConnection())
                    taken.emplace_back(c);
                return taken.size() == peers.size();
            },
            kGuardMs);
        QVERIFY(all);
        QVERIFY(!announced.isEmpty());
        std::set<quint16> ports;
        for (const auto &c : taken) {
            QCOMPARE(c->peerAddress(), Ipv4Address::localHost());
            QCOMPARE(c->peerAddress().toString(), QStringLiteral("127.0.0.1"));
            ports.insert(c->peerPort());
        }
        std::set<quint16> expected;
        for (const auto &p : peers)
            expected.insert(p->localPort());
        QCOMPARE(ports, expected);
    }

    void takenPortsAndOtherAddressesAreRefused()
    {
        LoopbackTcpServer second;
        QVERIFY(!second.listen(Ipv4Address::localHost(), m_server->serverPort()));
        QCOMPARE(second.errorString(), QStringLiteral("The bound address is already in use"));
        QCOMPARE(second.serverPort(), quint16(0));
        QVERIFY(!second.listen(Ipv4Address::any(), 0));
        QCOMPARE(second.errorString(), QStringLiteral("0.0.0.0 is no loopback address"));

        LoopbackUdpSocket first;
        QVERIFY(first.bind(Ipv4Address::localHost(), 0));
        LoopbackUdpSocket taken;
        QVERIFY(!taken.bind(Ipv4Address::localHost(), first.localPort()));
        QCOMPARE(taken.errorString(), QStringLiteral("The bound address is already in use"));
        QVERIFY(!taken.isBound());
        QVERIFY(!taken.bind(Ipv4Address(0xC0A80001u), 0));
        QCOMPARE(taken.errorString(), QStringLiteral("192.168.0.1 is no loopback address"));
    }

    // Each datagram comes with its own sender, and an answer to that sender
    // reaches only it.
    void datagramsFromTwoSendersAreToldApart()
    {
        LoopbackUdpSocket receiver;
        QVERIFY(receiver.bind(Ipv4Address::localHost(), 0));
        LoopbackUdpSocket a;
        LoopbackUdpSocket b;
        QVERIFY(a.bind(Ipv4Address::localHost(), 0));
        // Another address of the loopback network.
        QVERIFY(b.bind(Ipv4Address(0x7F000002u), 0));

        QVERIFY(a.send("from a", Ipv4Address::localHost(), receiver.localPort()));
        QVERIFY(b.send("from b", Ipv4Address::localHost(), receiver.localPort()));
        QVERIFY(a.send("again a", Ipv4Address::localHost(), receiver.localPort()));
        QStringList seen;
        const bool three = QTest::qWaitFor(
            [&] {
                while (const auto d = receiver.receive()) {
                    seen << QStringLiteral("%1:%2 %3")
                                .arg(d->sender.toString())
                                .arg(d->senderPort)
                                .arg(QString::fromLatin1(d->data));
                    receiver.send(d->data.toUpper(), d->sender, d->senderPort);
                }
                return seen.size() >= 3;
            },
            kGuardMs);
        QVERIFY(three);
        seen.sort();
        QCOMPARE(seen,
            QStringList({QStringLiteral("127.0.0.1:%1 again a").arg(a.localPort()),
                QStringLiteral("127.0.0.1:%1 from a").arg(a.localPort()),
                QStringLiteral("127.0.0.2:%1 from b").arg(b.localPort())}));

        QList<QByteArray> toA;
        QList<QByteArray> toB;
        const bool answered = QTest::qWaitFor(
            [&] {
                while (const auto d = a.receive())
                    toA << d->data;
                while (const auto d = b.receive())
                    toB << d->data;
                return toA.size() + toB.size() >= 3;
            },
            kGuardMs);
        QVERIFY(answered);
        QCOMPARE(toA, QList<QByteArray>({"FROM A", "AGAIN A"}));
        QCOMPARE(toB, QList<QByteArray>({"FROM B"}));
    }

    void datagramsArriveWithTheirLength_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {0, 1, 4, 8, 1500, 65507})
            QTest::addRow("%d bytes", size) << size;
    }
    void datagramsArriveWithTheirLength()
    {
        QFETCH(int, size);
        LoopbackUdpSocket receiver;
        LoopbackUdpSocket sender;
        QVERIFY(receiver.bind(Ipv4Address::localHost(), 0));
        QVERIFY(sender.bind(Ipv4Address::localHost(), 0));
        QSignalSpy ready(&receiver, &LoopbackUdpSocket::readyRead);
        const QByteArray data = counters(size);
        QVERIFY(sender.send(data, Ipv4Address::localHost(), receiver.localPort()));
        QVERIFY(sender.send("next", Ipv4Address::localHost(), receiver.localPort()));
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, kGuardMs);
        const auto first = receiver.receive();
        QVERIFY(first);
        QCOMPARE(first->data.size(), data.size());
        QVERIFY(first->data == data);
        // The one behind it is told of in a later pass, not lost.
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, kGuardMs);
        const auto second = receiver.receive();
        QVERIFY(second);
        QCOMPARE(second->data, QByteArray("next"));
        QVERIFY(!receiver.receive());
    }
};

QTEST_GUILESS_MAIN(TestLoopbackSockets)
#include "tst_loopbacksockets.moc"
