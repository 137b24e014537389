/*
 * Exercises Cpf_IpcMbox, its message type Cpf_IpcMsg, and the Cpf_Thread and Cpf_Mutex classes
 * over real UDP sockets on loopback. A datagram is a four-byte kind followed by the raw payload;
 * the tests send it from a second mailbox, a MailboxPeer or a raw socket, and read it back with
 * receive(). A mailbox must be open before it sends or receives, and the refusals before open()
 * and after close() are checked along with the drops of datagrams with a wrong size or sender.
 */
#include "Cpf_IpcMbox.h"
#include "Cpf_Mutex.h"
#include "Cpf_Thread.h"
#include "MailboxPeer.h"
#include "RawUdp.h"
#include "StartedThreads.h"
#include "StdoutCapture.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

using Raw16 = sim::RawPayload<16>;
using Mbox16 = Cpf_IpcMbox<Raw16>;

namespace {
// Every payload byte gets the same value, so a check of any one byte, even the last, shows whether
// the payload came through.
Cpf_IpcMsg<Raw16> makeMsg(Cpf_IpcMsgType type, unsigned char fill)
{
    Cpf_IpcMsg<Raw16> msg(type);
    Raw16 payload;
    std::memset(payload.bytes, fill, sizeof payload.bytes);
    msg.payloadSet(payload);
    return msg;
}

// The kind goes in as it lies in memory, in the machine's own byte order, just as the mailbox
// sends it. A 16-byte payload makes the 20 bytes an Mbox16 accepts; other lengths make malformed
// ones.
QByteArray datagram(int32_t kind, const QByteArray &payload)
{
    QByteArray bytes(reinterpret_cast<const char *>(&kind), 4);
    return bytes + payload;
}

// A thread that counts its loop once and then waits, without a time limit,
// until stop() wakes it through _notify().
class IdleThread : public Cpf_Thread
{
public:
    // The thread has to end while this object is whole: its loop uses m_mutex and m_woken, and a
    // base destructor could no longer reach the overridden _notify().
    ~IdleThread() { stop(); }
    std::atomic<int> loops{0};

protected:
    void _mainLoop() override
    {
        // The lock is held from the check of stopRequested() until wait() releases it. A wake-up
        // without a stop just goes round again and counts once more.
        std::unique_lock lock(m_mutex);
        while (!stopRequested()) {
            ++loops;
            m_woken.wait(lock);
        }
    }
    void _notify() override
    {
        // Taking the mutex keeps the wake-up from falling between the loop's check and its wait,
        // where it would be lost and the thread would sleep on.
        std::lock_guard lock(m_mutex);
        m_woken.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
};
} // namespace

class TestMailbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datagramLayoutIsKindThenRawPayload()
    {
        // 4 bytes of kind and 1044 of payload make 1048; sizeof must agree, since padding would
        // shift the payload on the wire.
        QCOMPARE(Cpf_IpcMsg<sim::RawPayload<1044>>::datagramSize(), std::size_t(1048));
        QCOMPARE(sizeof(Cpf_IpcMsg<sim::RawPayload<1044>>), std::size_t(1048));
        QCOMPARE(sizeof(Cpf_IpcMsg<sim::RawPayload<84>>), std::size_t(88));
        QCOMPARE(sizeof(Cpf_IpcMsg<int32_t>), std::size_t(8));

        Cpf_IpcMsg<int32_t> ack(CPF_IPC_MSG_PING_ACK);
        // The kind is 13, low byte first, and a payload that was never set reads as zeros. The
        // length 8 is given because the literal contains null bytes.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(ack.bytes()), 8), QByteArray("\x0d\0\0\0\0\0\0\0", 8));
        QCOMPARE(QByteArray(ack.typeGetStr()), QByteArray("CPF_IPC_MSG_PING_ACK"));

        StdoutCapture capture;
        Cpf_IpcMsg<int32_t> odd;
        odd.typeSet(static_cast<Cpf_IpcMsgType>(7));
        QCOMPARE(QByteArray(odd.typeGetStr()), QByteArray("UNKNOWN MSG"));
        QVERIFY(capture.text().contains("_enum2string Unkown msg type enum 7"));
    }

    void threadAndMutexStatuses()
    {
        IdleThread thread;
        QCOMPARE(thread.stop(), CPF_NOT_IN_USE);
        QCOMPARE(thread.start(), CPF_OK);
        QVERIFY(thread.isRunning());
        // start() may return before the new thread has run, so the count is waited for.
        QTRY_VERIFY(thread.loops > 0);
        QCOMPARE(thread.stop(), CPF_OK);
        QVERIFY(!thread.isRunning());
        QVERIFY(thread.loops > 0);
        QCOMPARE(thread.stop(), CPF_NOT_IN_USE);

        Cpf_Mutex mutex;
        QVERIFY(!mutex.isLocked());
        QCOMPARE(mutex.lock(), CPF_OK);
        QVERIFY(mutex.isLocked());
        QCOMPARE(mutex.unlock(), CPF_OK);
        QVERIFY(!mutex.isLocked());
    }

    void unopenedMailboxRefusesEverything()
    {
        Mbox16 mbox;
        Cpf_IpcMsg<Raw16> msg;
        QCOMPARE(mbox.send(msg, CPF_LOOPBACK_HOST, 9), CPF_NOT_IN_USE);
        QCOMPARE(mbox.receive(msg, 10), CPF_NOT_IN_USE);
        QCOMPARE(mbox.close(), CPF_NOT_IN_USE);
    }

    void openBindsAndCloseReleases()
    {
        // Port 0 lets the system pick a free port, which localPort() then tells; fixed numbers
        // could clash with other programs.
        Mbox16 a(0, CPF_LOOPBACK_HOST);
        QCOMPARE(a.open(), CPF_OK);
        QVERIFY(a.localPort() != 0);
        Mbox16 b(a.localPort(), CPF_LOOPBACK_HOST);
        // The refused open() leaves b usable, so the same object can try again once a has let the
        // port go.
        QCOMPARE(b.open(), CPF_IN_USE);
        QCOMPARE(a.close(), CPF_OK);
        QVERIFY(!a.isOpen());
        QCOMPARE(a.close(), CPF_NOT_IN_USE);
        // The port is free again once the descriptor is released.
        QCOMPARE(b.open(), CPF_OK);
    }

    void sendAndReceiveWholeDatagrams()
    {
        Mbox16 a(0, CPF_LOOPBACK_HOST), b(0, CPF_LOOPBACK_HOST);
        QCOMPARE(a.open(), CPF_OK);
        QCOMPARE(b.open(), CPF_OK);
        QCOMPARE(a.send(makeMsg(CPF_IPC_MSG_PAYLOAD, 0xAB), CPF_LOOPBACK_HOST, b.localPort()), CPF_OK);
        Cpf_IpcMsg<Raw16> got;
        uint32_t host = 0;
        uint16_t port = 0;
        QCOMPARE(b.receive(got, 1000, &host, &port), CPF_OK);
        QCOMPARE(got.type(), CPF_IPC_MSG_PAYLOAD);
        QCOMPARE(int(got.payload().bytes[15]), 0xAB);
        QCOMPARE(host, CPF_LOOPBACK_HOST);
        QCOMPARE(port, a.localPort());
        // Nothing may be left over: one send gives exactly one datagram.
        QCOMPARE(b.receive(got, 50), CPF_TIMEOUT);
    }

    void malformedAndForeignDatagramsAreDropped()
    {
        Mbox16 mbox(0, CPF_LOOPBACK_HOST);
        QCOMPARE(mbox.open(), CPF_OK);
        // A peer given by address alone admits any port of that host, which the raw sockets below
        // rely on.
        mbox.setPeer(CPF_LOOPBACK_HOST);
        const uint16_t port = mbox.localPort();

        // All six are queued before the first receive(). The first and last are valid, so the
        // second receive() has to skip the four between them within one call.
        QVERIFY(sendRawDatagram(datagram(CPF_IPC_MSG_PAYLOAD, QByteArray(16, '\x11')), port));
        QVERIFY(sendRawDatagram(datagram(CPF_IPC_MSG_PAYLOAD, QByteArray(3, '\x22')), port)); // short
        QVERIFY(sendRawDatagram(datagram(CPF_IPC_MSG_PAYLOAD, QByteArray(40, '\x33')), port)); // long
        QVERIFY(sendRawDatagram(QByteArray(), port)); // empty
        QVERIFY(sendRawDatagram(datagram(CPF_IPC_MSG_PAYLOAD, QByteArray(16, '\x44')), port, "127.0.0.2"));
        QVERIFY(sendRawDatagram(datagram(CPF_IPC_MSG_PAYLOAD_RESP, QByteArray(16, '\x55')), port));

        StdoutCapture capture;
        Cpf_IpcMsg<Raw16> got;
        QCOMPARE(mbox.receive(got, 1000), CPF_OK);
        QCOMPARE(int(got.payload().bytes[0]), 0x11);
        QCOMPARE(mbox.receive(got, 1000), CPF_OK);
        QCOMPARE(got.type(), CPF_IPC_MSG_PAYLOAD_RESP);
        QCOMPARE(int(got.payload().bytes[0]), 0x55);
        QCOMPARE(mbox.receive(got, 50), CPF_TIMEOUT);

        const QByteArray log = capture.text();
        // The sizes logged include the kind: 4 + 3 = 7 and 4 + 40 = 44.
        QVERIFY2(log.contains("dropped datagram of 7 bytes"), log);
        QVERIFY2(log.contains("dropped datagram of 44 bytes"), log);
        QVERIFY2(log.contains("dropped datagram of 0 bytes"), log);
        QVERIFY2(log.contains("dropped datagram from 127.0.0.2"), log);
    }

    void closeWakesABlockedReceiver()
    {
        Mbox16 mbox(0, CPF_LOOPBACK_HOST);
        QCOMPARE(mbox.open(), CPF_OK);
        Cpf_Status status = CPF_OK;
        const StartedThreads threads;
        std::thread receiver([&] {
            Cpf_IpcMsg<Raw16> msg;
            // A timeout of 0 waits without limit, so nothing but the wake-up ends this call.
            status = mbox.receive(msg, 0);
        });
        // Woken only once it is blocked: a wake before the receive would be
        // seen at its start, which proves less.
        const bool blocked = threads.waitUntilOneWaitsOnDescriptors();
        QElapsedTimer timer;
        timer.start();
        mbox.wake();
        // Joined before any check: a failed QVERIFY returns at once, and destroying a std::thread
        // that is still joinable ends the program. After the join, status can also be read without
        // a lock.
        receiver.join();
        QVERIFY(blocked);
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(status, CPF_NOT_IN_USE);
        QCOMPARE(mbox.close(), CPF_OK);
    }

    void peerAnswersAndPushes()
    {
        sim::MailboxPeer<Raw16> peer;
        QCOMPARE(peer.start(), CPF_OK);
        // The answer's first byte is the request's plus one, 0x10 to 0x11, so an echo could not
        // pass for it.
        peer.setResponder([](const Raw16 &request) {
            Raw16 answer = request;
            answer.bytes[0] = request.bytes[0] + 1;
            return std::optional<Raw16>(answer);
        });
        Mbox16 client(0, CPF_LOOPBACK_HOST);
        QCOMPARE(client.open(), CPF_OK);
        QCOMPARE(client.send(makeMsg(CPF_IPC_MSG_PAYLOAD, 0x10), CPF_LOOPBACK_HOST, peer.port()), CPF_OK);
        Cpf_IpcMsg<Raw16> got;
        QCOMPARE(client.receive(got, 2000), CPF_OK);
        QCOMPARE(got.type(), CPF_IPC_MSG_PAYLOAD_RESP);
        QCOMPARE(int(got.payload().bytes[0]), 0x11);

        // The peer was given no client address, so the push goes to where the earlier request came
        // from. It arrives as PAYLOAD, where an answer is PAYLOAD_RESP.
        QCOMPARE(peer.push(makeMsg(CPF_IPC_MSG_PAYLOAD, 0x77).payload()), CPF_OK);
        QCOMPARE(client.receive(got, 2000), CPF_OK);
        QCOMPARE(got.type(), CPF_IPC_MSG_PAYLOAD);
        QCOMPARE(int(got.payload().bytes[3]), 0x77);

        peer.setSilent(true);
        QCOMPARE(client.send(makeMsg(CPF_IPC_MSG_PAYLOAD, 0x20), CPF_LOOPBACK_HOST, peer.port()), CPF_OK);
        // A silent peer still records what it gets; the count of 2 includes the first request.
        // This shows that the timeout below comes from a missing answer, not a lost request.
        QVERIFY(peer.waitForReceived(2));
        QCOMPARE(client.receive(got, 100), CPF_TIMEOUT);
        const auto received = peer.received();
        QCOMPARE(received.size(), std::size_t(2));
        QCOMPARE(int(received[1].msg.payload().bytes[0]), 0x20);
        QCOMPARE(received[1].fromPort, client.localPort());
    }
};

QTEST_GUILESS_MAIN(TestMailbox)
#include "tst_mailbox.moc"
