/*
 * Runs Cpf_MgrIfThread through a small Client against a MailboxPeer on loopback. The receive
 * thread sorts what arrives: a reply goes to the caller waiting in request(), a push goes to
 * _handleMsg() and on by queued signal to the test, which lists it in m_pushes. The tests cover
 * late replies, floods, strangers, odd kinds and shutdown. Several send a push last, because its
 * arrival shows that the thread has dealt with everything sent before it.
 */
#include "Cpf_MgrIfThread.h"
#include "ShortReplyWait.h"
#include "Cpf_Mutex.h"
#include "MailboxPeer.h"
#include "RawUdp.h"
#include "StartedThreads.h"
#include "StdoutCapture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using Raw16 = sim::RawPayload<16>;

namespace {
// The braces zero the other 15 bytes, so payloads differ in their first byte alone.
Raw16 payload(unsigned char first)
{
    Raw16 p{};
    p.bytes[0] = first;
    return p;
}
} // namespace

// The shape of every device client: a QObject with its mailbox and receive
// thread, requests serialised under a mutex, pushes handed to the GUI thread
// by queued signals.
class Client : public QObject, public Cpf_MgrIfThread<Raw16>
{
    Q_OBJECT

public:
    // The base receives a reference to m_box before m_box is constructed, so it may keep the
    // reference but not use it yet. The thread starts last, when the peer filter is set and the
    // socket is open.
    explicit Client(uint16_t peerPort)
        : Cpf_MgrIfThread<Raw16>(m_box), m_box(0, CPF_LOOPBACK_HOST), m_peerPort(peerPort)
    {
        m_box.setPeer(CPF_LOOPBACK_HOST, peerPort);
        m_box.open();
        start();
    }
    ~Client() override
    {
        // The receive thread uses m_box and calls this class's _handleMsg(), so it must have ended
        // before the mailbox closes and the members go.
        stop();
        m_box.close();
    }

    uint16_t port() const { return m_box.localPort(); }

    // One lock spans flush, send and receive, so two callers cannot take each other's replies. If
    // the send fails, its status is returned without waiting and reply stays untouched.
    Cpf_Status request(const Raw16 &req, Raw16 &reply)
    {
        m_mutex.lock();
        // Old replies are thrown away before the send; done afterwards, this could discard the
        // very reply being waited for.
        flush();
        Cpf_IpcMsg<Raw16> msg(CPF_IPC_MSG_PAYLOAD);
        msg.payloadSet(req);
        Cpf_Status status = m_box.send(msg, CPF_LOOPBACK_HOST, m_peerPort);
        if (status == CPF_OK)
            status = receive(reply);
        m_mutex.unlock();
        return status;
    }

Q_SIGNALS:
    void pushed(int first, Qt::HANDLE thread);

protected:
    // Called on the receive thread, so it touches no state of the receiver and only emits.
    void _handleMsg(Raw16 msg) override { Q_EMIT pushed(msg.bytes[0], QThread::currentThreadId()); }

private:
    Cpf_IpcMbox<Raw16> m_box;
    uint16_t m_peerPort;
    Cpf_Mutex m_mutex;
};

class TestMgrIfThread : public QObject
{
    Q_OBJECT

private:
    QList<int> m_pushes;
    bool m_allOnGuiThread = true;

    // The queued connection runs the lambda on the test object's own thread, so m_pushes needs no
    // lock. It runs only while events are processed, which the QTRY macros do as they wait.
    void watch(Client &client)
    {
        connect(
            &client, &Client::pushed, this,
            [this](int first, Qt::HANDLE) {
                m_pushes << first;
                // Once false it stays false, so a single delivery on the wrong thread is still
                // seen at the end.
                m_allOnGuiThread = m_allOnGuiThread && QThread::currentThread() == thread();
            },
            Qt::QueuedConnection);
    }

private Q_SLOTS:
    void init()
    {
        m_pushes.clear();
        m_allOnGuiThread = true;
    }

    void requestGetsItsReply()
    {
        sim::MailboxPeer<Raw16> peer;
        QCOMPARE(peer.start(), CPF_OK);
        peer.setResponder([](const Raw16 &r) { return std::optional<Raw16>(payload(r.bytes[0] * 2)); });
        Client client(peer.port());
        for (unsigned char i = 1; i <= 20; ++i) {
            Raw16 reply{};
            QCOMPARE(client.request(payload(i), reply), CPF_OK);
            QCOMPARE(int(reply.bytes[0]), i * 2);
        }
    }

    void pushesReachTheGuiThreadInOrder()
    {
        sim::MailboxPeer<Raw16> peer;
        QCOMPARE(peer.start(), CPF_OK);
        Client client(peer.port());
        watch(client);
        // No request has been made yet, so the peer has to be told where to push.
        peer.setClient(CPF_LOOPBACK_HOST, client.port());
        for (unsigned char i = 1; i <= 10; ++i)
            QCOMPARE(peer.push(payload(i)), CPF_OK);
        QTRY_COMPARE(m_pushes.size(), 10);
        QCOMPARE(m_pushes, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QVERIFY(m_allOnGuiThread);
    }

    void silentPeerTimesOutAndLateReplyIsFlushed()
    {
        sim::MailboxPeer<Raw16> peer;
        QCOMPARE(peer.start(), CPF_OK);
        // Adding 100 ties each reply to its request: 1 gives 101 and 2 gives 102, so a stale 101
        // taken for the second answer would show.
        peer.setResponder([](const Raw16 &r) { return std::optional<Raw16>(payload(r.bytes[0] + 100)); });
        peer.setSilent(true);
        Client client(peer.port());
        watch(client);

        const ShortReplyWait shortWait;
        StdoutCapture capture;
        Raw16 reply{};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(client.request(payload(1), reply), CPF_TIMEOUT);
        // The wait must really have lasted the reply timeout, with 50 ms allowed for timer
        // differences.
        QVERIFY(timer.elapsed() >= Cpf_replyTimeoutMs() - 50);

        // The answer comes after the requester gave up; the next exchange must
        // not take it for its own. A push sent after it is handled after it:
        // once the push is in, the stale answer waits in the client.
        peer.setClient(CPF_LOOPBACK_HOST, client.port());
        QCOMPARE(peer.reply(payload(101)), CPF_OK);
        QCOMPARE(peer.push(payload(55)), CPF_OK);
        QTRY_COMPARE(m_pushes, QList<int>{55});
        peer.setSilent(false);
        QCOMPARE(client.request(payload(2), reply), CPF_OK);
        QCOMPARE(int(reply.bytes[0]), 102);
        const QByteArray log = capture.text();
        QVERIFY2(log.contains("Cpf_MgrIfThread.h receive timeout"), log);
        // 16 bytes is one payload: the late 101, thrown away by the flush() of the second request.
        QVERIFY2(log.contains("TRACE: ERROR!!!!!!!!! Cpf_MgrIfThread<D>::flush() had to throw away 16 bytes"), log);
    }

    void strayDatagramsAreLoggedAndTheLoopGoesOn()
    {
        sim::MailboxPeer<Raw16> peer;
        QCOMPARE(peer.start(), CPF_OK);
        peer.setResponder([](const Raw16 &r) { return std::optional<Raw16>(r); });
        Client client(peer.port());
        watch(client);

        StdoutCapture capture;
        // With 16 payload bytes the datagram has the right size and a valid kind, so its sender is
        // the only ground for dropping it.
        const auto kind = [](int32_t k) { return QByteArray(reinterpret_cast<const char *>(&k), 4); };
        // A stranger's datagrams never reach the client at all.
        QVERIFY(sendRawDatagram(kind(CPF_IPC_MSG_PAYLOAD) + QByteArray(16, '\x09'), client.port(), "127.0.0.3"));
        // A flood of replies that nobody asked for must not wedge the thread.
        peer.setClient(CPF_LOOPBACK_HOST, client.port());
        // With no caller waiting, these replies pile up. Were the thread to block on handing one
        // over, the push of 42 would never arrive.
        for (int i = 0; i < 200; ++i)
            peer.reply(payload(7));
        peer.push(payload(42));
        QTRY_COMPARE(m_pushes, QList<int>{42});

        Raw16 reply{};
        QCOMPARE(client.request(payload(5), reply), CPF_OK);
        // A 7 here would be a leftover of the flood; the answer to this request is 5.
        QCOMPARE(int(reply.bytes[0]), 5);
        const QByteArray log = capture.text();
        QVERIFY2(log.contains("dropped datagram from 127.0.0.3"), log);
        QVERIFY2(log.contains("flush() had to throw away"), log);
    }

    void unexpectedKindIsLogged()
    {
        // The client accepts anything from loopback here, to let a second
        // socket play the peer with odd kinds.
        Cpf_IpcMbox<Raw16> fake(0, CPF_LOOPBACK_HOST);
        QCOMPARE(fake.open(), CPF_OK);
        // The client takes the fake socket's port as its peer's, so what fake sends passes the
        // sender check and reaches the loop.
        Client client(fake.localPort());
        watch(client);
        StdoutCapture capture;
        Cpf_IpcMsg<Raw16> msg(CPF_IPC_MSG_START);
        QCOMPARE(fake.send(msg, CPF_LOOPBACK_HOST, client.port()), CPF_OK);
        msg.typeSet(static_cast<Cpf_IpcMsgType>(99));
        QCOMPARE(fake.send(msg, CPF_LOOPBACK_HOST, client.port()), CPF_OK);
        // An ordinary push comes third: once 3 is in, both odd messages have been handled and
        // their log lines are written.
        msg.typeSet(CPF_IPC_MSG_PAYLOAD);
        msg.payloadSet(payload(3));
        QCOMPARE(fake.send(msg, CPF_LOOPBACK_HOST, client.port()), CPF_OK);
        QTRY_COMPARE(m_pushes, QList<int>{3});
        const QByteArray log = capture.text();
        QVERIFY2(log.contains("_mainLoop - Received unexpcted message CPF_IPC_MSG_START"), log);
        QVERIFY2(log.contains("_mainLoop - Received unexpcted message UNKNOWN MSG"), log);
    }

    void clientShutsDownPromptlyWithItsThreadBlocked()
    {
        sim::MailboxPeer<Raw16> peer;
        QCOMPARE(peer.start(), CPF_OK);
        QElapsedTimer timer;
        bool blocked = false;
        {
            const StartedThreads threads;
            Client client(peer.port());
            // The receive thread blocked without limit, as the kernel shows it.
            blocked = threads.waitUntilOneWaitsOnDescriptors();
            // Last statement of the block, so the time measured is that of the client's
            // destructor, which has to wake and end the blocked thread.
            timer.start();
        }
        QVERIFY(blocked);
        QVERIFY2(timer.elapsed() < 1000, QByteArray::number(timer.elapsed()));
    }
};

QTEST_GUILESS_MAIN(TestMgrIfThread)
#include "tst_mgrifthread.moc"
