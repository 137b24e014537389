#include "Cpf_IpcMbox.h"
#include "DeskKeypad.h"
#include "HardwareMonitorSim.h"
#include "SystemManagerSim.h"
#include "TestDeviceRoot.h"
#include "VideoPipelineSim.h"

#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The stand-ins that later end-to-end tests lean on must speak exactly what
// the device's processes speak.
class TestStandIns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemManagerChecksTheAnswers()
    {
        // A front end's mailbox that answers like the device's, and once wrongly.
        Cpf_IpcMbox<int32_t> frontEnd(0, CPF_LOOPBACK_HOST);
        QCOMPARE(frontEnd.open(), CPF_OK);
        std::thread answerer([&] {
            for (int i = 0; i < 3; ++i) {
                Cpf_IpcMsg<int32_t> request;
                uint32_t host;
                uint16_t port;
                if (frontEnd.receive(request, 3000, &host, &port) != CPF_OK)
                    return;
                QList<int> kinds;
                if (request.type() == CPF_IPC_MSG_INIT)
                    kinds = {3, 1};
                else if (request.type() == CPF_IPC_MSG_START)
                    kinds = {7, 5};
                else
                    kinds = {CPF_IPC_MSG_START_COMP}; // wrong answer to PING
                for (int k : kinds)
                    frontEnd.send(Cpf_IpcMsg<int32_t>(static_cast<Cpf_IpcMsgType>(k)), host, port);
            }
        });
        sim::SystemManagerSim systemManager(frontEnd.localPort());
        QCOMPARE(systemManager.open(), CPF_OK);
        QVERIFY(systemManager.init());
        QVERIFY(systemManager.start());
        QVERIFY(!systemManager.ping(500));
        answerer.join();
    }

    void hardwareMonitorSendsKeysAndRecords()
    {
        Cpf_IpcMbox<int32_t> receiver(0, CPF_LOOPBACK_HOST); // an 8-byte mailbox takes the records
        QCOMPARE(receiver.open(), CPF_OK);
        sim::HardwareMonitorSim monitor(receiver.localPort());
        QVERIFY(monitor.sendRecord(5, 1));
        Cpf_IpcMsg<int32_t> record;
        QCOMPARE(receiver.receive(record, 2000), CPF_OK);
        QCOMPARE(int(record.type()), 5);
        QCOMPARE(record.payload(), 1);
        QVERIFY(monitor.sendKey(16777280));
        QCOMPARE(receiver.receive(record, 200), CPF_TIMEOUT); // 4 bytes: not a record
    }

    void videoPipelineMakesBuffersAndReleasesStartUp()
    {
        TestDeviceRoot root;
        qputenv("VELTRIN_SHM_PREFIX", "tst-standins-");
        sim::VideoPipelineSim pipeline(800, 600);
        QVERIFY(pipeline.createBuffers());
        for (const auto &[name, size] : {std::pair{pipeline.yuvName(), 960000}, std::pair{pipeline.alphaName(), 480000}}) {
            const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
            QVERIFY2(fd >= 0, qPrintable(name));
            struct stat st{};
            QCOMPARE(::fstat(fd, &st), 0);
            QCOMPARE(int(st.st_size), size);
            ::close(fd);
        }
        QVERIFY(pipeline.yuvName().startsWith(QLatin1String("/tst-standins-")));

        QVERIFY(root.writeFile(QStringLiteral("/tmp/.keep"), ""));
        const QByteArray fifo = root.file(QStringLiteral("/tmp/qtstartup")).toLocal8Bit();
        QCOMPARE(::mkfifo(fifo.constData(), 0666), 0);
        pipeline.releaseStartup();
        const int fd = ::open(fifo.constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        char text[16] = {};
        QVERIFY(pipeline.waitReleased(3000));
        QCOMPARE(::read(fd, text, sizeof text), ssize_t(3));
        QCOMPARE(QByteArray(text), QByteArray("RUN"));
        ::close(fd);
        pipeline.removeBuffers();
        qunsetenv("VELTRIN_SHM_PREFIX");
    }

    void deskKeysAreTheKeypadsCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        using D = sim::DeskKeypad;
        QTest::newRow("soft key") << int(Qt::Key_F1) << false << QString() << int(D::KEY) << int(Qt::Key_F1) << 0;
        QTest::newRow("save is [") << int(Qt::Key_BracketLeft) << false << "[" << int(D::KEY) << int('[') << 0;
        QTest::newRow("letter lower case") << int(Qt::Key_A) << false << "a" << int(D::KEY) << int('a') << 0;
        QTest::newRow("letter capital") << int(Qt::Key_A) << true << "A" << int(D::KEY) << int('A') << 0;
        QTest::newRow("space freezes") << int(Qt::Key_Space) << false << " " << int(D::KEY) << int(Qt::Key_F17) << 0;
        QTest::newRow("far gain +") << int(Qt::Key_PageUp) << true << QString() << int(D::KEY) << int(Qt::Key_F16) << 0;
        QTest::newRow("gain +") << int(Qt::Key_PageUp) << false << QString() << int(D::KEY) << int(Qt::Key_PageUp) << 0;
        QTest::newRow("near gain -") << int(Qt::Key_Insert) << true << QString() << int(D::KEY) << int(Qt::Key_F13) << 0;
        QTest::newRow("help is Ctrl") << int(Qt::Key_Control) << false << QString() << int(D::KEY)
                                      << int(Qt::Key_Control) << 0;
        QTest::newRow("shift alone") << int(Qt::Key_Shift) << true << QString() << int(D::NONE) << 0 << 0;
        QTest::newRow("lid closed") << int(Qt::Key_F1) << true << QString() << int(D::RECORD) << 0 << 1;
        QTest::newRow("lid open") << int(Qt::Key_F2) << true << QString() << int(D::RECORD) << 0 << 0;
        QTest::newRow("power button") << int(Qt::Key_F3) << true << QString() << int(D::RECORD) << 5 << 1;
    }

    void deskKeysAreTheKeypadsCodes()
    {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(int, value);
        const sim::DeskKeypad::Action action =
            sim::DeskKeypad::translate(key, shift ? Qt::ShiftModifier : Qt::NoModifier, text);
        QCOMPARE(int(action.kind), kind);
        QCOMPARE(int(action.code), code);
        QCOMPARE(int(action.value), value);
    }
};

QTEST_GUILESS_MAIN(TestStandIns)
#include "tst_standins.moc"
