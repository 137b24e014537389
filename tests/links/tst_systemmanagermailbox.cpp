// The system manager's mailbox on its own: what each kind is answered with,
// in which order and to whom, what it leaves to the window (START, SHUTDOWN),
// and what it drops.

#include "Cpf_IpcMsg.h"
#include "StdoutCapture.h"
#include "SystemManagerMailbox.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include <memory>

namespace {
// Writes the kind little-endian into the first four bytes and leaves the rest zero, so size 8
// gives a kind word and a zero second word. Below four bytes there is no room for a kind and the
// datagram is all zeros.
QByteArray kindDatagram(qint32 kind, int size = 8)
{
    QByteArray bytes(size, '\0');
    if (size >= 4)
        qToLittleEndian<qint32>(kind, bytes.data());
    return bytes;
}

// The system manager's side: sends datagrams and collects the answers' kinds.
class Peer
{
public:
    // Port 0 lets the system pick a free port. Each Peer thus has an address of its own, which is
    // what lets answersGoToTheirSender tell two askers apart.
    explicit Peer(quint16 mailboxPort) : m_port(mailboxPort) { m_socket.bind(QHostAddress::LocalHost, 0); }

    void send(const QByteArray &bytes) { m_socket.writeDatagram(bytes, QHostAddress::LocalHost, m_port); }

    // Every answer until (and without) the PING_ACK of a PING sent last as
    // a marker, ownAcks PING_ACKs before it being answers of earlier PINGs;
    // each answer must be 8 bytes with a zero second word.
    QList<int> answersTo(const QByteArray &bytes, int ownAcks = 0)
    {
        send(bytes);
        // The marker makes silence testable: when the datagram under test gets no answer, the
        // marker's PING_ACK ends the wait with an empty list instead of letting the time limit run
        // out.
        send(kindDatagram(CPF_IPC_MSG_PING));
        QList<int> kinds;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            // The mailbox object lives in this same thread, so events have to be processed here
            // for it to read the datagrams and answer them.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while (m_socket.hasPendingDatagrams()) {
                const QByteArray answer = m_socket.receiveDatagram().data();
                // The size is tested first, which keeps the read at offset 4 inside the answer. A
                // malformed answer ends the collection with -1, which no expected list contains.
                if (answer.size() != 8 || qFromLittleEndian<qint32>(answer.constData() + 4) != 0)
                    return {-1};
                const int kind = qFromLittleEndian<qint32>(answer.constData());
                // The count goes down only on a PING_ACK, as && skips the right side for other
                // kinds. With ownAcks 1 the first ack compares 1 with 0 and is collected, the
                // second compares 0 with 0 and ends the list.
                if (kind == CPF_IPC_MSG_PING_ACK && ownAcks-- == 0)
                    return kinds;
                kinds << kind;
            }
        }
        // Time ran out without the marker's ack; -2 keeps this apart from a malformed answer.
        return {-2};
    }

private:
    QUdpSocket m_socket;
    quint16 m_port;
};
} // namespace

// Talks to a real mailbox over loopback UDP. Each test gets a fresh mailbox from init, sends
// datagrams through a Peer or a bare socket, and compares the answers' kinds, the emitted signals
// and the captured log lines. Signals are counted after answersTo has returned, since by then the
// marker sent behind the tested datagram has been answered.
class TestSystemManagerMailbox : public QObject
{
    Q_OBJECT

    std::unique_ptr<SystemManagerMailbox> m_mailbox;

private Q_SLOTS:
    void init()
    {
        m_mailbox = std::make_unique<SystemManagerMailbox>(0);
        QVERIFY(m_mailbox->isOpen());
        // Asked for port 0, an open mailbox reports the port it really got; 0 is what one that
        // failed to open reports, as aTakenPortIsLogged checks.
        QVERIFY(m_mailbox->port() != 0);
    }

    void cleanup() { m_mailbox.reset(); }

    // "confirm" tells whether startRequested is wired to confirmStart; "starts" and "shutdowns"
    // are how often each signal must fire. The expected kinds are written as plain numbers, so a
    // changed constant shows up here.
    void answersEachKind_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("shutdowns");
        QTest::newRow("INIT") << kindDatagram(CPF_IPC_MSG_INIT) << false << QList<int>{3, 1} << 0 << 0;
        QTest::newRow("START confirmed") << kindDatagram(CPF_IPC_MSG_START) << true << QList<int>{7, 5} << 1 << 0;
        // The screen was built before: START stays unanswered.
        QTest::newRow("START not confirmed") << kindDatagram(CPF_IPC_MSG_START) << false << QList<int>() << 1 << 0;
        QTest::newRow("SHUTDOWN") << kindDatagram(CPF_IPC_MSG_SHUTDOWN) << false << QList<int>{9} << 0 << 1;
        QTest::newRow("PING") << kindDatagram(CPF_IPC_MSG_PING) << false << QList<int>{13} << 0 << 0;
        // Only the kind counts, whatever follows it.
        QTest::newRow("INIT of 4 bytes") << kindDatagram(CPF_IPC_MSG_INIT, 4) << false << QList<int>{3, 1} << 0 << 0;
        QTest::newRow("INIT of 1048 bytes")
            << kindDatagram(CPF_IPC_MSG_INIT, 1048) << false << QList<int>{3, 1} << 0 << 0;
        QTest::newRow("an answer's kind") << kindDatagram(CPF_IPC_MSG_INIT_COMP) << false << QList<int>() << 0 << 0;
        QTest::newRow("PAYLOAD") << kindDatagram(CPF_IPC_MSG_PAYLOAD) << false << QList<int>() << 0 << 0;
        QTest::newRow("negative kind") << kindDatagram(-1) << false << QList<int>() << 0 << 0;
        // On a little-endian host the swapped value is stored so that PING's bytes stand in
        // reverse order. Read back as little-endian it is another number, and no answer may come.
        QTest::newRow("big-endian PING") << kindDatagram(qToBigEndian<qint32>(CPF_IPC_MSG_PING)) << false
                                         << QList<int>() << 0 << 0;
    }

    void answersEachKind()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, confirm);
        QFETCH(QList<int>, answers);
        QFETCH(int, starts);
        QFETCH(int, shutdowns);
        QSignalSpy started(m_mailbox.get(), &SystemManagerMailbox::startRequested);
        QSignalSpy shutdown(m_mailbox.get(), &SystemManagerMailbox::shutdownRequested);
        // Sender and receiver are the same object, so confirmStart runs inside the signal's
        // emission, while the START is still being handled.
        if (confirm)
            connect(m_mailbox.get(), &SystemManagerMailbox::startRequested, m_mailbox.get(),
                &SystemManagerMailbox::confirmStart);
        Peer peer(m_mailbox->port());
        // The PING row expects its own PING_ACK before the marker's, so the acks in the expected
        // list are counted and passed on: 1 for that row, 0 for the others.
        QCOMPARE(peer.answersTo(datagram, int(answers.count(CPF_IPC_MSG_PING_ACK))), answers);
        QCOMPARE(started.size(), starts);
        QCOMPARE(shutdown.size(), shutdowns);
    }

    // SHUTDOWN: traced, answered, and only then handed to the window, whose
    // shutdown may end the process at once.
    void shutdownIsAnsweredBeforeItIsHandedOn()
    {
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
        bool answeredFirst = false;
        // The handler blocks inside the signal and runs no event loop meanwhile. An answer the
        // mailbox meant to send after emitting could not arrive during this wait, and
        // answeredFirst would stay false.
        connect(m_mailbox.get(), &SystemManagerMailbox::shutdownRequested, this,
            [&] { answeredFirst = peer.waitForReadyRead(2000) && peer.hasPendingDatagrams(); });
        StdoutCapture capture;
        peer.writeDatagram(kindDatagram(CPF_IPC_MSG_SHUTDOWN), QHostAddress::LocalHost, m_mailbox->port());
        QTRY_VERIFY(answeredFirst);
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true),
            QStringList{QStringLiteral("TRACE: QtFrontEnd: shutting down as directed by sys")});
    }

    void shortDatagramsAreLoggedAndDropped_data()
    {
        QTest::addColumn<int>("size");
        // An empty datagram, a single byte, and one byte short of the four that a kind needs.
        for (int size : {0, 1, 3})
            QTest::addRow("%d bytes", size) << size;
    }

    void shortDatagramsAreLoggedAndDropped()
    {
        QFETCH(int, size);
        QSignalSpy started(m_mailbox.get(), &SystemManagerMailbox::startRequested);
        Peer peer(m_mailbox->port());
        StdoutCapture capture;
        // START's first byte, shorter than a kind.
        QCOMPARE(peer.answersTo(kindDatagram(CPF_IPC_MSG_START).left(size)), QList<int>());
        // The whole list is compared: one error line for the short datagram and none for the
        // marker PING that follows it.
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true),
            QStringList{QStringLiteral("ERROR: mailbox datagram of %1 bytes ignored").arg(size)});
        QCOMPARE(started.size(), 0);
    }

    // Every answer goes back to whoever asked, in the order asked.
    void answersGoToTheirSender()
    {
        Peer first(m_mailbox->port());
        Peer second(m_mailbox->port());
        first.send(kindDatagram(CPF_IPC_MSG_INIT));
        second.send(kindDatagram(CPF_IPC_MSG_PING));
        QCOMPARE(first.answersTo(kindDatagram(CPF_IPC_MSG_INIT)), (QList<int>{3, 1, 3, 1}));
        // The two-byte datagram is dropped and serves only to call answersTo. The one ack
        // collected answers the PING sent above, which waited in this peer's own socket while the
        // first peer was served.
        QCOMPARE(second.answersTo(QByteArray(2, '\0'), 1), QList<int>{13});
    }

    // confirmStart answers only the START being handled, once.
    void confirmStartOnlyAnswersAStart()
    {
        // The handler confirms twice within one START: the counter goes 2, 1, 0 and ends at -1.
        // Still only one pair 7, 5 may go out.
        int confirmations = 2;
        connect(m_mailbox.get(), &SystemManagerMailbox::startRequested, this, [&] {
            while (confirmations-- > 0)
                m_mailbox->confirmStart();
        });
        Peer peer(m_mailbox->port());
        peer.send(kindDatagram(CPF_IPC_MSG_PING));
        // No START is being handled now, so this call must send nothing. A stray answer would show
        // up in the list below, where 13 belongs to the PING just sent.
        m_mailbox->confirmStart();
        QCOMPARE(peer.answersTo(kindDatagram(CPF_IPC_MSG_START), 1), (QList<int>{13, 7, 5}));
        // The START has been answered by now, so confirming once more must not repeat 7, 5 ahead
        // of the INIT's answers.
        m_mailbox->confirmStart();
        QCOMPARE(peer.answersTo(kindDatagram(CPF_IPC_MSG_INIT)), (QList<int>{3, 1}));
    }

    void aTakenPortIsLogged()
    {
        StdoutCapture capture;
        // The first mailbox still holds this port, so the second cannot bind it. The error is
        // logged during construction, as the captured text is read right after it.
        SystemManagerMailbox second(m_mailbox->port());
        const QStringList lines = sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true);
        QVERIFY(!second.isOpen());
        QCOMPARE(second.port(), quint16(0));
        QCOMPARE(lines.size(), 1);
        // Only the text up to the colon is compared; the reason that follows it is left open.
        QVERIFY2(
            lines.first().startsWith(
                QStringLiteral("ERROR: cannot open the system manager's mailbox on port %1: ").arg(m_mailbox->port())),
            qPrintable(lines.first()));
    }
};

// The sockets and signals need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestSystemManagerMailbox)

#include "tst_systemmanagermailbox.moc"
