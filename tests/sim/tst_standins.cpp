#include "Cpf_IpcMbox.h"
#include "DeskKeypad.h"
#include "HardwareMonitorSim.h"
#include "PowerButtonDriverSim.h"
#include "SystemManagerSim.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"
#include "VideoPipelineSim.h"
#include "WirelessSim.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "devfile.h"
#include "irq_device.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// The interrupt words this process was sent, as the driver sends them.
std::atomic<int> g_words{0};
// A signal handler is passed no pointer of the test's choosing, so what it saw has to be kept in
// globals.
std::atomic<quint32> g_lastWord{0};

// Runs in signal context, at any point of the test, so it only touches the two atomics. The word
// is read from the signal's siginfo, which is filled in because the handler is installed with
// SA_SIGINFO.
void onInterrupt(int, siginfo_t *info, void *)
{
    // Stored before the count goes up: a test that has waited for the count then reads the word of
    // that same signal.
    g_lastWord = quint32(info->si_value.sival_int);
    ++g_words;
}
} // namespace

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
            // One round for each of init(), start() and ping() below. A receive that times out
            // ends the thread, so join() cannot wait forever when a request fails to come.
            for (int i = 0; i < 3; ++i) {
                Cpf_IpcMsg<int32_t> request;
                uint32_t host;
                uint16_t port;
                // The sender's host and port are taken from the request, so the answers go back to
                // where it came from.
                if (frontEnd.receive(request, 3000, &host, &port) != CPF_OK)
                    return;
                QList<int> kinds;
                // INIT and START each get two messages, sent in the order listed. The types are
                // written as plain numbers and cast on sending.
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
        // An answer does arrive here, but of type START_COMP, so ping() has to judge the type and
        // not merely that something came.
        QVERIFY(!systemManager.ping(500));
        // The thread uses frontEnd by reference, so it must have ended before the mailbox goes out
        // of scope.
        answerer.join();
    }

    void hardwareMonitorSendsKeysAndRecords()
    {
        Cpf_IpcMbox<int32_t> receiver(0, CPF_LOOPBACK_HOST); // an 8-byte mailbox takes the records
        QCOMPARE(receiver.open(), CPF_OK);
        sim::HardwareMonitorSim monitor(receiver.localPort());
        // The first argument arrives as the message's type and the second as its payload.
        QVERIFY(monitor.sendRecord(5, 1));
        Cpf_IpcMsg<int32_t> record;
        QCOMPARE(receiver.receive(record, 2000), CPF_OK);
        QCOMPARE(int(record.type()), 5);
        QCOMPARE(record.payload(), 1);
        QVERIFY(monitor.sendKey(16777280));
        // The timeout is the passing result, so this step takes its full 200 ms whenever the test
        // succeeds.
        QCOMPARE(receiver.receive(record, 200), CPF_TIMEOUT); // 4 bytes: not a record
    }

    void videoPipelineMakesBuffersAndReleasesStartUp()
    {
        TestDeviceRoot root;
        // Set before the pipeline is built, so that its buffer names carry this test's prefix and
        // do not meet those of another run on the same machine.
        qputenv("VELTRIN_SHM_PREFIX", "tst-standins-");
        sim::VideoPipelineSim pipeline(800, 600);
        QVERIFY(pipeline.createBuffers());
        // 800 x 600 is 480000 pixels: the YUV buffer takes two bytes for each, 960000, and the
        // alpha buffer one, 480000.
        for (const auto &[name, size] :
            {std::pair{pipeline.yuvName(), 960000}, std::pair{pipeline.alphaName(), 480000}}) {
            // Without O_CREAT the open succeeds only if createBuffers() has already made the
            // object.
            const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
            QVERIFY2(fd >= 0, qPrintable(name));
            struct stat st {
            };
            QCOMPARE(::fstat(fd, &st), 0);
            QCOMPARE(int(st.st_size), size);
            ::close(fd);
        }
        QVERIFY(pipeline.yuvName().startsWith(QLatin1String("/tst-standins-")));

        // mkfifo() creates no folders, so a file is written first to bring the root's /tmp into
        // being.
        QVERIFY(root.writeFile(QStringLiteral("/tmp/.keep"), ""));
        const QByteArray fifo = root.file(QStringLiteral("/tmp/qtstartup")).toLocal8Bit();
        QCOMPARE(::mkfifo(fifo.constData(), 0666), 0);
        // Must return without waiting for a reader: the read end is opened by this same thread on
        // the next line, and a blocking write here would never end.
        pipeline.releaseStartup();
        // Opening a FIFO for reading blocks until a writer has it open, so this line waits for the
        // release to begin.
        const int fd = ::open(fifo.constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        char text[16] = {};
        QVERIFY(pipeline.waitReleased(3000));
        // Exactly three bytes, with no newline or terminator. The zeroed buffer is what ends the
        // string for the comparison below.
        QCOMPARE(::read(fd, text, sizeof text), ssize_t(3));
        QCOMPARE(QByteArray(text), QByteArray("RUN"));
        ::close(fd);
        // Shared memory objects outlast the process until they are unlinked, so they are removed
        // by name.
        pipeline.removeBuffers();
        qunsetenv("VELTRIN_SHM_PREFIX");
    }

    // The scan lies in the image area, black around it, where the bars are.
    void videoPipelinePlacesTheScanInTheImageArea()
    {
        sim::VideoPipelineSim pipeline(800, 600);
        // Covers columns 0 to 719 and rows 30 to 569, which leaves 80 columns free at the right
        // and 30 rows each at the top and bottom.
        const QRect area(0, 30, 720, 540);
        pipeline.setImageArea(area);
        QCOMPARE(pipeline.imageArea(), area);
        const QImage scan = pipeline.ultrasoundImage();
        QCOMPARE(scan.size(), QSize(800, 600));
        int lit = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                const int grey = qGray(scan.pixel(x, y));
                // Outside the area only pure black passes, while inside it a pixel must be
                // brighter than 20 to count as lit.
                if (!area.contains(x, y) && grey != 0)
                    QFAIL(qPrintable(QStringLiteral("%1,%2 outside the image area is not black").arg(x).arg(y)));
                lit += grey > 20;
            }
        }
        // A fifth of the area is 77760 pixels, enough to tell a real scan from a few stray bright
        // dots.
        QVERIFY2(lit > area.width() * area.height() / 5, qPrintable(QString::number(lit)));
        // The fan hangs from the top centre of the area.
        QVERIFY(qGray(scan.pixel(area.center().x(), area.top() + area.height() / 4)) > 20);
        // Point (5, 35) is inside the area but beside the fan, so black is expected here too.
        QCOMPARE(qGray(scan.pixel(area.left() + 5, area.top() + 5)), 0);
    }

    // Through the device layer the front end uses: registration succeeds and
    // is recorded, each read gives the alarm byte the file holds now, and
    // raise() is SIGUSR1 with the word to the registered process.
    void powerButtonDriverThroughTheDeviceLayer()
    {
        TestDeviceRoot root;
        sim::PowerButtonDriverSim driver(root.path());
        QVERIFY(driver.start());
        QCOMPARE(driver.alarmLinesFile(), root.file(QStringLiteral("/dev/veltrin_irq_device.alarm_lines")));

        const int fd = irq_device_open();
        QVERIFY2(fd >= 0, std::strerror(errno));
        uint8_t lines = 0;
        QCOMPARE(irq_device_read_alarm_lines(fd, &lines), 0);
        QCOMPARE(int(lines), 0xFF); // all idle at first
        // 0xFB is 1111 1011 in binary: bit 2 goes low and the others stay at their idle level.
        QVERIFY(driver.setAlarmLines(0xFB));
        QCOMPARE(irq_device_read_alarm_lines(fd, &lines), 0);
        QCOMPARE(int(lines), 0xFB);
        // A person may write it in decimal; a file without a byte fails the read.
        QVERIFY(root.writeFile(QStringLiteral("/dev/veltrin_irq_device.alarm_lines"), "254\n"));
        QCOMPARE(irq_device_read_alarm_lines(fd, &lines), 0);
        QCOMPARE(int(lines), 0xFE);
        QVERIFY(root.writeFile(QStringLiteral("/dev/veltrin_irq_device.alarm_lines"), "hot"));
        QCOMPARE(irq_device_read_alarm_lines(fd, &lines), -1);
        QCOMPARE(errno, EIO);
        // The initial value, 0xFB, 254 and the failed read make four, so a read that ends in EIO
        // is counted as well.
        QCOMPARE(driver.reads(), 4);

        // No registration, no signal.
        QCOMPARE(driver.raise(0x40), 0);
        int32_t unknown = 0;
        // A request number the driver does not know must fail as ENOTTY and must not be recorded
        // as a registration.
        QCOMPARE(devfile_ioctl(fd, _IOW('a', 0x62, int32_t), &unknown), -1);
        QCOMPARE(errno, ENOTTY);
        QVERIFY(driver.registrations().isEmpty());

        struct sigaction action {
        }, previous{};
        action.sa_sigaction = onInterrupt;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        // The handler has to be in place before the process registers, because an unhandled
        // SIGUSR1 ends the process.
        QCOMPARE(::sigaction(SIGUSR1, &action, &previous), 0);
        QCOMPARE(irq_device_register(fd), 0);
        QCOMPARE(driver.registrations().size(), 1);
        QCOMPARE(driver.registrations().first().pid, qint64(::getpid()));
        QCOMPARE(driver.registrations().first().argument, 0);
        QCOMPARE(driver.registeredProcesses(), QList<qint64>{::getpid()});

        // The value sits in the upper 16 bits and the kind in the lower. -2 is 0xFFFE in 16 bits,
        // which over 0x0040 gives 0xFFFE0040; reading it back has to restore the sign.
        const quint32 word = irq_make_word(IRQ_WORD_LID, -2);
        QCOMPARE(word, 0xFFFE0040u);
        QCOMPARE(int(irq_word_value(word)), -2);
        // raise() returns how many processes it signalled, here this one.
        QCOMPARE(driver.raise(word), 1);
        // A count of exactly one also shows that the raise() before registration sent nothing.
        QTRY_COMPARE(g_words.load(), 1);
        QCOMPARE(g_lastWord.load(), word);

        // A process that closed the device is no longer signalled.
        irq_device_close(fd);
        // Polled, since the driver need not notice the close at once.
        QTRY_VERIFY(driver.registeredProcesses().isEmpty());
        QCOMPARE(driver.raise(word), 0);
        QCOMPARE(driver.registrations().size(), 1); // still on record
        // Goes straight to a process id, with no driver object or registration involved. The count
        // reaching just 2 confirms that the raise() after the close was not delivered.
        QVERIFY(sim::PowerButtonDriverSim::sendInterrupt(::getpid(), 0x80));
        QTRY_COMPARE(g_words.load(), 2);
        QCOMPARE(g_lastWord.load(), 0x80u);
        ::sigaction(SIGUSR1, &previous, nullptr);

        driver.stop();
        // stop() takes the device file away, so a later open fails as it would with no driver
        // loaded.
        QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("/dev/veltrin_irq_device"))));
        QCOMPARE(irq_device_open(), -1);
    }

    // Sticks plugged by label take the first free device, as the unit's
    // automounter numbers them, passing over a mount folder that holds files
    // of no stick known; each keeps its own files while it is out and its
    // serial number from plug to plug.
    void labelledSticksTakeFreeDevicesAndKeepTheirFiles()
    {
        TestDeviceRoot root;
        sim::UsbStickSim sticks(root.path());
        QVERIFY(sticks.install());
        // Written before any stick is plugged, so that sda1 is occupied by files of no known stick
        // and numbering starts at sdb1.
        QVERIFY(root.writeFile(QStringLiteral("/media/sda1/left.txt"), "left behind"));
        // Looks only among the sticks the simulator lists now and gives an empty string for a
        // label not found there.
        const auto serialOf = [&sticks](const QString &label) {
            for (const sim::UsbStickSim::Stick &stick : sticks.sticks())
                if (stick.label == label)
                    return stick.uuid;
            return QString();
        };
        QString why;
        QCOMPARE(sticks.plugLabelled(QStringLiteral("ONE"), &why), QStringLiteral("/media/sdb1"));
        QCOMPARE(sticks.plugLabelled(QStringLiteral("TWO"), &why), QStringLiteral("/media/sdc1"));
        const QString serial = serialOf(QStringLiteral("ONE"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}$")).match(serial).hasMatch());
        QVERIFY(serial != serialOf(QStringLiteral("TWO")));
        QVERIFY(root.writeFile(QStringLiteral("/media/sdb1/a.txt"), "one's"));
        QVERIFY2(sticks.pullLabelled(QStringLiteral("ONE"), &why), qPrintable(why));
        // ONE's pull freed sdb1, so THREE gets it. The next check shows that ONE's file left with
        // ONE and is not seen through the reused folder.
        QCOMPARE(sticks.plugLabelled(QStringLiteral("THREE"), &why), QStringLiteral("/media/sdb1"));
        QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("/media/sdb1/a.txt"))));
        QVERIFY2(sticks.pullLabelled(QStringLiteral("TWO"), &why), qPrintable(why));
        // THREE still holds sdb1 and TWO has just left sdc1, so ONE comes back on another device.
        // Its file and serial number must follow the label, not the device.
        QCOMPARE(sticks.plugLabelled(QStringLiteral("ONE"), &why), QStringLiteral("/media/sdc1"));
        QCOMPARE(root.readFile(QStringLiteral("/media/sdc1/a.txt")), QByteArray("one's"));
        QCOMPARE(serialOf(QStringLiteral("ONE")), serial);
        QCOMPARE(root.readFile(QStringLiteral("/media/sda1/left.txt")), QByteArray("left behind"));
        // The foreign sda1 folder must not be listed as a mount, though it exists.
        const QByteArray table = root.readFile(QStringLiteral("/proc/self/mounts"));
        QVERIFY2(!table.contains("/media/sda1") && table.contains("/dev/sdb1 /media/sdb1 vfat")
                && table.contains("/dev/sdc1 /media/sdc1 vfat"),
            table.constData());
    }

    // The supplicant script joins the network of the primary file as
    // wpa_supplicant reads it: the name between quotes or in hex digits (of
    // either case), the key as a passphrase between quotes or as the PSK of
    // 64 hex digits. The PSKs below are wpa_passphrase's.
    void supplicantStandInReadsTheFileAsTheSupplicantDoes_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QByteArray>("joined");
        const QByteArray barnPsk = "4ad18bf2638f705a9b7de5927cc453e9e48714ef4ee7191727e74716eed50c30";
        const QByteArray scheunePsk = "015687c4271e9275424064c3a7589ecc4a163efcc3cef48aaf53d94ae0ca149d";
        // The literal is split because a hex escape takes in every hex digit that follows: the d
        // would become part of \xbc.
        const QByteArray scheune = "Scheune S\xc3\xbc"
                                   "d";
        // Each row supplies the inside of a network block and the name expected to be joined; an
        // empty name means that no network is joined.
        QTest::newRow("quoted name, passphrase")
            << QByteArray("ssid=\"Barn\"\n\tpsk=\"barn-pass-1\"") << QByteArray("Barn");
        QTest::newRow("wrong passphrase") << QByteArray("ssid=\"Barn\"\n\tpsk=\"barn-pass-2\"") << QByteArray();
        QTest::newRow("quoted name, PSK") << QByteArray("ssid=\"Barn\"\n\tpsk=" + barnPsk) << QByteArray("Barn");
        QTest::newRow("PSK in capitals") << QByteArray("ssid=\"Barn\"\n\tpsk=" + barnPsk.toUpper())
                                         << QByteArray("Barn");
        QTest::newRow("another network's PSK") << QByteArray("ssid=\"Barn\"\n\tpsk=" + scheunePsk) << QByteArray();
        // One digit short of 64 and without quotes, it is neither a PSK nor a passphrase.
        QTest::newRow("63 digits of the PSK") << QByteArray("ssid=\"Barn\"\n\tpsk=" + barnPsk.left(63)) << QByteArray();
        QTest::newRow("hex name, passphrase")
            << QByteArray("ssid=" + scheune.toHex() + "\n\tpsk=\"good-pass-1\"") << scheune;
        QTest::newRow("hex name in capitals")
            << QByteArray("ssid=" + scheune.toHex().toUpper() + "\n\tpsk=\"good-pass-1\"") << scheune;
        QTest::newRow("hex name, PSK") << QByteArray("ssid=" + scheune.toHex() + "\n\tpsk=" + scheunePsk) << scheune;
        QTest::newRow("hex name, wrong passphrase")
            << QByteArray("ssid=" + scheune.toHex() + "\n\tpsk=\"good-pass-2\"") << QByteArray();
        // Dropping one digit leaves half a byte at the end, so the name cannot be decoded.
        QTest::newRow("odd number of hex digits")
            << QByteArray("ssid=" + scheune.toHex().chopped(1) + "\n\tpsk=\"good-pass-1\"") << QByteArray();
        QTest::newRow("name's bytes between quotes")
            << QByteArray("ssid=\"" + scheune + "\"\n\tpsk=\"good-pass-1\"") << scheune;
        // No escapes are undone between quotes, so the name keeps its two backslashes and differs
        // from the Hay "Loft" that is on the air. The row with the hex name joins that network
        // with the same key.
        QTest::newRow("backslashes between quotes are bytes")
            << QByteArray("ssid=\"Hay \\\"Loft\\\"\"\n\tpsk=\"pa\"ss word\"") << QByteArray();
        // The passphrase itself holds a quote, so it has to be read up to the last quote on the
        // line and not the next one.
        QTest::newRow("hex name with a quote")
            << QByteArray("ssid=" + QByteArray("Hay \"Loft\"").toHex() + "\n\tpsk=\"pa\"ss word\"")
            << QByteArray("Hay \"Loft\"");
        QTest::newRow("open network") << QByteArray("ssid=\"Yard\"\n\tkey_mgmt=NONE") << QByteArray("Yard");
        QTest::newRow("secured network without a key") << QByteArray("ssid=\"Barn\"\n\tkey_mgmt=NONE") << QByteArray();
        // The same network and key as in the next row: scan_ssid=1 alone decides whether a hidden
        // network is found.
        QTest::newRow("hidden, not probed") << QByteArray("ssid=\"Stall\"\n\tpsk=\"stall-pass\"") << QByteArray();
        QTest::newRow("hidden, probed") << QByteArray("scan_ssid=1\n\tssid=\"Stall\"\n\tpsk=\"stall-pass\"")
                                        << QByteArray("Stall");
    }
    void supplicantStandInReadsTheFileAsTheSupplicantDoes()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QByteArray, joined);
        TestDeviceRoot root;
        const sim::WirelessSim radio(root.path());
        QVERIFY(radio.install());
        QVERIFY(radio.addNetwork(QStringLiteral("Barn"), true, 75, QStringLiteral("barn-pass-1")));
        QVERIFY(radio.addNetwork(QStringLiteral("Scheune Süd"), true, 60, QStringLiteral("good-pass-1")));
        QVERIFY(radio.addNetwork(QStringLiteral("Hay \"Loft\""), true, 50, QStringLiteral("pa\"ss word")));
        QVERIFY(radio.addNetwork(QStringLiteral("Yard"), false, 40, QString()));
        // The last argument hides the network, which the two Stall rows rely on.
        QVERIFY(radio.addNetwork(QStringLiteral("Stall"), true, 30, QStringLiteral("stall-pass"), true));
        // The row's lines go between the opening of the block and auth_alg, as one primary file
        // with a single network.
        QVERIFY(root.writeFile(QStringLiteral("/tmp/wpa_supplicant.primary.conf"),
            "ctrl_interface=/var/run/wpa_supplicant\nupdate_config=1\n\nnetwork={\n\t" + lines
                + "\n\tauth_alg=OPEN\n}\n\n"));
        QProcess script;
        script.start(root.file(QStringLiteral("/usr/local/etc/wpa_supplicant")), {QStringLiteral("restart")});
        QVERIFY(script.waitForFinished(60000)); // a guard against a script that hangs
        // The script succeeds even when it joins nothing; the outcome is read from the link.
        QCOMPARE(script.exitCode(), 0);
        // With no link, value(0) falls back to an empty byte array, which equals the empty name of
        // the rows that must not join.
        QCOMPARE(radio.link().value(0), joined);
        if (!joined.isEmpty())
            QCOMPARE(radio.link().value(2), sim::WirelessSim::clientAddress().toLatin1());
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
        // Upper and lower case give the same code, 'A': the case of a letter is not passed on.
        QTest::newRow("letter lower case") << int(Qt::Key_A) << false << "a" << int(D::KEY) << int('A') << 0;
        QTest::newRow("letter capital") << int(Qt::Key_A) << true << "A" << int(D::KEY) << int('A') << 0;
        QTest::newRow("space freezes") << int(Qt::Key_Space) << false << " " << int(D::KEY) << int(Qt::Key_F17) << 0;
        // Shift turns a gain key into another code, here F16, while plain PageUp in the next row
        // passes through unchanged.
        QTest::newRow("far gain +") << int(Qt::Key_PageUp) << true << QString() << int(D::KEY) << int(Qt::Key_F16) << 0;
        QTest::newRow("gain +") << int(Qt::Key_PageUp) << false << QString() << int(D::KEY) << int(Qt::Key_PageUp) << 0;
        QTest::newRow("near gain -") << int(Qt::Key_Insert) << true << QString() << int(D::KEY) << int(Qt::Key_F13)
                                     << 0;
        QTest::newRow("help is Ctrl") << int(Qt::Key_Control) << false << QString() << int(D::KEY)
                                      << int(Qt::Key_Control) << 0;
        QTest::newRow("shift alone") << int(Qt::Key_Shift) << true << QString() << int(D::NONE) << 0 << 0;
        // Closing and opening the lid are the same record, code 0, told apart by the value: 1 for
        // closed and 0 for open.
        QTest::newRow("lid closed") << int(Qt::Key_F1) << true << QString() << int(D::RECORD) << 0 << 1;
        QTest::newRow("lid open") << int(Qt::Key_F2) << true << QString() << int(D::RECORD) << 0 << 0;
        // Code 5 with value 1 is the same pair that the hardware monitor test sends as a record.
        QTest::newRow("power button") << int(Qt::Key_F3) << true << QString() << int(D::RECORD) << 5 << 1;
        QTest::newRow("rfid tag") << int(Qt::Key_F4) << true << QString() << int(D::RFID) << 0 << 0;
        QTest::newRow("desk stick") << int(Qt::Key_F5) << true << QString() << int(D::STICK) << 0 << 0;
        // Shift alone separates this from the row above: plain F5 is a soft key, Shift+F5 asks for
        // the stick.
        QTest::newRow("soft key 5") << int(Qt::Key_F5) << false << QString() << int(D::KEY) << int(Qt::Key_F5) << 0;
    }

    void deskKeysAreTheKeypadsCodes()
    {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(int, value);
        // translate() works from the key, modifier and text alone, so no key event, window or
        // keypad object is needed.
        const sim::DeskKeypad::Action action =
            sim::DeskKeypad::translate(key, shift ? Qt::ShiftModifier : Qt::NoModifier, text);
        QCOMPARE(int(action.kind), kind);
        QCOMPARE(int(action.code), code);
        QCOMPARE(int(action.value), value);
    }
};

// Runs with a QCoreApplication only, so no display is needed; QImage and the Qt::Key constants
// work without one.
QTEST_GUILESS_MAIN(TestStandIns)
#include "tst_standins.moc"
