/*
 * Exercises the C functions that load the FPGA, along with their SPI, GPIO and I2C helpers,
 * against a simulated FPGA under a device root made for each test. The SPI settings are globals
 * shared by the tests, so init() and cleanup() both reset them. Fatal errors in these functions
 * end the process, so this program also plays a second part: failuresStopTheProcess() starts it
 * again with --fatal and a scenario name, main() passes the name to runFatalCase(), and the parent
 * judges the child's exit and output.
 */
#include "FpgaSim.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"
#include "devfile.h"
#include "fpga_program.h"
#include "gpio.h"
#include "i2c.h"
#include "spi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString kBitstream = QStringLiteral("/usr/local/veltrin/fpga.bit");
const quint32 kTimestamp = sim::FpgaSim::packTimestamp(11, 8, 9, 14, 27, 5);

// For 1059 this is 1090 / 32 = 34 blocks, so 1088; a multiple of 32 stays as it is.
qsizetype roundUp32(qsizetype n)
{
    return (n + 31) / 32 * 32;
}

// These globals outlast a test. Speed, word size and mode are the values used for register access,
// which programming must also leave behind.
void resetSpiSettings()
{
    spi_speed = 10000000;
    spi_bpw = 8;
    spi_mode = 3;
    spi_delay = 0;
    spi_verbose = 0;
    spi_stdout = 0;
}

// The paths are given without the device root, which the called code applies by itself.
int programFromRoot()
{
    return fpga_program("/dev/spidev2.0", "/usr/local/veltrin/fpga.bit", 0);
}

// Child side of the fatal-path tests: runs one failing case under the device
// root the parent made, and must not return.
int runFatalCase(const QByteArray &name)
{
    // These cases are meant to crash, and a limit of zero keeps them from leaving core files.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const QString root = QString::fromLocal8Bit(qgetenv("VELTRIN_ROOT"));
    sim::FpgaSim fpga(root);
    // Leaving the simulator out is the whole fault in this scenario, as there is then no SPI
    // device to open under the root.
    if (name != "no-spi-device" && !fpga.start())
        return 2;
    const QString bitstream = root + kBitstream;
    QDir().mkpath(QFileInfo(bitstream).absolutePath());
    QFile file(bitstream);
    // A folder, an empty file or nothing at all takes the place of the bitstream in three
    // scenarios. The others get a good one, so that they fail at their own step and not while the
    // file is read.
    if (name == "bitstream-is-directory") {
        QDir().mkpath(bitstream);
    } else if (name == "empty-bitstream") {
        file.open(QIODevice::WriteOnly);
        file.close();
    } else if (name != "missing-bitstream") {
        file.open(QIODevice::WriteOnly);
        file.write(sim::FpgaSim::makeBitstream(kTimestamp, 100));
        file.close();
    }
    fpga.setInitStuck(name == "init-stuck");
    fpga.setDoneStuck(name == "done-stuck");

    if (name == "odd-transfer") {
        const int fd = devfile_open("/dev/spidev2.0", O_RDWR);
        spi_bpw = 16;
        spi_init(fd);
        // Three bytes are no whole number of 16-bit words, so the transfer is refused as an
        // invalid argument. Reaching the return below means that the error was not fatal.
        const char three[3] = {};
        spi_transfer(fd, three, nullptr, 3);
        return 0;
    }
    programFromRoot();
    return 0;
}

} // namespace

class TestFpgaProgram : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDeviceRoot> m_root;
    std::unique_ptr<sim::FpgaSim> m_fpga;

    void writeBitstream(const QByteArray &content) { QVERIFY(m_root->writeFile(kBitstream, content)); }

private Q_SLOTS:
    void init()
    {
        resetSpiSettings();
        m_root = std::make_unique<TestDeviceRoot>();
        m_fpga = std::make_unique<sim::FpgaSim>(m_root->path());
        QVERIFY(m_fpga->start());
    }

    void cleanup()
    {
        // The simulator goes before the root it works under. Qt Test runs this after a failed
        // check too, so settings that a test changed are put back even if it ended early.
        m_fpga.reset();
        m_root.reset();
        resetSpiSettings();
    }

    void programmingPlaysTheHandshakeAndLoadsTheBitstream()
    {
        const QByteArray bitstream = sim::FpgaSim::makeBitstream(kTimestamp, 1000);
        // The size is 59 + 1000 = 1059 bytes, 3 more than 33 blocks, so the load needs 29 zero
        // bytes and the padding check below has something to test.
        QVERIFY(bitstream.size() % 32 != 0);
        writeBitstream(bitstream);
        // Whatever the settings were, programming leaves the register settings.
        spi_speed = 1234;
        spi_bpw = 16;

        QCOMPARE(programFromRoot(), 0);

        // The list must match entry for entry: two input pins and one output are set up, 115 goes
        // high and then low, and the pins are released in the order of their export. It has no
        // clock entry, because Fpga::program() sets the clock and fpga_program() does not.
        const QStringList handshake{
            QStringLiteral("export 12"),
            QStringLiteral("direction 12 in"),
            QStringLiteral("export 19"),
            QStringLiteral("direction 19 in"),
            QStringLiteral("export 115"),
            QStringLiteral("direction 115 out"),
            QStringLiteral("value 115 1"),
            QStringLiteral("value 115 0"),
            QStringLiteral("unexport 12"),
            QStringLiteral("unexport 19"),
            QStringLiteral("unexport 115"),
        };
        QCOMPARE(m_fpga->events(), handshake);
        QVERIFY(m_fpga->configured());
        QVERIFY(!QFileInfo::exists(m_root->file(QStringLiteral("/sys/class/gpio/gpio115"))));

        // The file goes out in file order, zero-padded to whole 32-byte blocks.
        const QByteArray padded = bitstream + QByteArray(roundUp32(bitstream.size()) - bitstream.size(), '\0');
        QCOMPARE(m_fpga->configurationData(), padded);
        QCOMPARE(m_fpga->configurationBytes(), padded.size());

        const QList<sim::FpgaSim::Transfer> transfers = m_fpga->transfers();
        // The padded file has 1088 bytes and fits in one request. The second transfer is 8 zero
        // bytes, sent when speed and word size are already back at the register settings.
        QCOMPARE(transfers.size(), 2);
        QCOMPARE(transfers[0].speedHz, 48000000u);
        QCOMPARE(int(transfers[0].bitsPerWord), 32);
        QCOMPARE(int(transfers[0].mode), 3);
        QVERIFY(transfers[0].hasTx && !transfers[0].wantsRx);
        QCOMPARE(transfers[1].speedHz, 10000000u);
        QCOMPARE(int(transfers[1].bitsPerWord), 8);
        QCOMPARE(int(transfers[1].mode), 3);
        QCOMPARE(transfers[1].wire, QByteArray(8, '\0'));

        QCOMPARE(spi_speed, 10000000u);
        QCOMPARE(int(spi_bpw), 8);
        QCOMPARE(int(m_fpga->spiMode()), 3);
    }

    // The prefix puts filler bytes ahead of the bitstream, start is the file position where
    // sending must begin, and requests holds the expected sizes of the 32-bit transfers.
    void bitstreamIsReadFromItsOffset_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("payload");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("requests");

        // makeBitstream(…, n) is 59 + n bytes.
        QTest::newRow("whole blocks") << 5 << 1024 << 0 << 0 << QList<int>{1088};
        // 40 rounds up to 64. The file has 64 + 59 + 1000 = 1123 bytes, padded to 1152, and 1152 -
        // 64 leaves 1088 to send.
        QTest::newRow("offset rounds up to a block") << 64 << 1000 << 40 << 64 << QList<int>{1088};
        QTest::newRow("offset on a block") << 64 << 1000 << 64 << 64 << QList<int>{1088};
        // 4096 lies beyond the 1123 bytes, so the offset is dropped and all 1152 padded bytes go
        // out from the start.
        QTest::newRow("offset past the end takes the whole file") << 64 << 1000 << 4096 << 0 << QList<int>{1152};
        // 40059 bytes are padded to 40064, which splits into 32768 and 7296.
        QTest::newRow("large file in 32 KiB requests") << 0 << 40000 << 0 << 0 << QList<int>{32768, 7296};
    }

    void bitstreamIsReadFromItsOffset()
    {
        QFETCH(int, prefix);
        QFETCH(int, payload);
        QFETCH(int, offset);
        QFETCH(int, start);
        QFETCH(QList<int>, requests);

        const QByteArray file = QByteArray(prefix, 'x') + sim::FpgaSim::makeBitstream(kTimestamp, payload);
        writeBitstream(file);
        QCOMPARE(fpga_program("/dev/spidev2.0", "/usr/local/veltrin/fpga.bit", unsigned(offset)), 0);

        // Padding follows the size of the whole file, not of the part sent. As start is a multiple
        // of 32, the difference is still whole blocks.
        const qsizetype length = roundUp32(file.size()) - start;
        QByteArray expected = file.mid(start);
        expected += QByteArray(length - expected.size(), '\0');
        QCOMPARE(m_fpga->configurationData().size(), expected.size());
        QCOMPARE(m_fpga->configurationData(), expected);

        // Word size tells the bitstream requests from the closing 8-bit transfer, which is left
        // out here.
        QList<int> sent;
        for (const sim::FpgaSim::Transfer &t : m_fpga->transfers())
            if (t.bitsPerWord == 32)
                sent << int(t.wire.size());
        QCOMPARE(sent, requests);
    }

    void longTransferGoesOutInRequestsOf32KiB()
    {
        const int fd = devfile_open("/dev/spidev2.0", O_RDWR);
        QVERIFY(fd >= 0);
        QCOMPARE(spi_init(fd), 0);
        QByteArray tx(70000, '\0');
        // Neighbouring bytes differ, so a byte lost or doubled where two requests meet would shift
        // the pattern and show.
        for (int i = 0; i < tx.size(); ++i)
            tx[i] = char(i * 13);
        QByteArray rx(tx.size(), '\0');

        QCOMPARE(spi_transfer(fd, tx.constData(), rx.data(), unsigned(tx.size())), 0);
        devfile_close(fd);

        QList<int> lengths;
        QByteArray wire;
        for (const sim::FpgaSim::Transfer &t : m_fpga->transfers()) {
            lengths << int(t.wire.size());
            wire += t.wire;
        }
        // 2 * 32768 is 65536, which leaves 4464 of the 70000 bytes for the last request.
        QCOMPARE(lengths, (QList<int>{32768, 32768, 4464}));
        QCOMPARE(wire, tx);
        // The unconfigured FPGA leaves MISO high: every received byte landed.
        QCOMPARE(rx, QByteArray(tx.size(), char(0xFF)));
    }

    void emptyAndOneSidedTransfers()
    {
        const int fd = devfile_open("/dev/spidev2.0", O_RDWR);
        QVERIFY(fd >= 0);
        // A length of zero succeeds even with null buffers and sends nothing.
        QCOMPARE(spi_transfer(fd, nullptr, nullptr, 0), 0);
        QVERIFY(m_fpga->transfers().isEmpty());

        char rx[4] = {};
        // Without a send buffer the bus still has to be clocked for the reply, and zeros go out on
        // the wire.
        QCOMPARE(spi_transfer(fd, nullptr, rx, 4), 0);
        QCOMPARE(spi_transfer(fd, "\x01\x02", nullptr, 2), 0);
        devfile_close(fd);

        const QList<sim::FpgaSim::Transfer> transfers = m_fpga->transfers();
        QCOMPARE(transfers.size(), 2);
        QVERIFY(!transfers[0].hasTx && transfers[0].wantsRx);
        QCOMPARE(transfers[0].wire, QByteArray(4, '\0'));
        QCOMPARE(QByteArray(rx, 4), QByteArray(4, char(0xFF)));
        QVERIFY(transfers[1].hasTx && !transfers[1].wantsRx);
        QCOMPARE(transfers[1].wire, QByteArray("\x01\x02"));
    }

    void verboseTransfersPrintTheirBytes()
    {
        const int fd = devfile_open("/dev/spidev2.0", O_RDWR);
        QVERIFY(fd >= 0);
        char rx[2] = {};
        StdoutCapture verbose;
        spi_verbose = 1;
        spi_init(fd);
        spi_transfer(fd, "\x12\xab", rx, 2);
        spi_transfer(fd, "\x12\xab", nullptr, 2);
        spi_verbose = 0;
        // Two transfers give two totals but just one pair of byte dumps. The ff bytes are what the
        // unconfigured FPGA returns.
        QCOMPARE(verbose.text(),
            QByteArray("spi mode: 0x03\nbits per word: 8\nmax spi_speed: 10000000 Hz (10000 KHz)\n"
                       "<= 12 ab \ntotal 2, 0 remaining (wrote 2)\n=> ff ff \n"
                       "total 2, 0 remaining (wrote 2)\nwrote 2 bytes\n"));

        StdoutCapture quiet;
        // With spi_stdout alone, the received bytes are printed bare, so the transfer without a
        // receive buffer adds nothing.
        spi_stdout = 1;
        spi_transfer(fd, "\x12\xab", rx, 2);
        spi_transfer(fd, "\x12\xab", nullptr, 2);
        QCOMPARE(quiet.text(), QByteArray("ff ff \n"));
        devfile_close(fd);
    }

    void exportingAnExportedPinStillSucceeds()
    {
        const int first = gpio_pin_init(19, "in", O_RDONLY);
        // The pin is already exported, so this call records no second export; it sets the
        // direction again and returns a descriptor of its own.
        const int second = gpio_pin_init(19, "in", O_RDONLY);
        QVERIFY(first >= 0 && second >= 0);
        QCOMPARE(m_fpga->events(),
            (QStringList{
                QStringLiteral("export 19"), QStringLiteral("direction 19 in"), QStringLiteral("direction 19 in")}));
        QCOMPARE(gpio_pin_timeout(second, "1"), 1);
        devfile_close(first);
        devfile_close(second);
        // One release is enough for both calls, as the pin was exported once.
        gpio_pin_deinit(19);
        QVERIFY(!QFileInfo::exists(m_root->file(QStringLiteral("/sys/class/gpio/gpio19/value"))));
    }

    // Failed calls return 0, but the read buffer differs: a negative descriptor leaves it alone,
    // while a refused request leaves it filled with 0xFF. A caller must therefore go by the return
    // value and not by the buffer.
    void i2cFailuresReturnZero()
    {
        char buf[4] = {'a', 'b', 'c', 'd'};
        QCOMPARE(i2c_read(-1, 0x50, 0, 4, buf), 0);
        QCOMPARE(QByteArray(buf, 4), QByteArray("abcd"));
        QCOMPARE(i2c_write(-1, 0x50, 0, 4, buf), 0);

        // A descriptor that is no I2C adapter refuses the request.
        QVERIFY(m_root->writeFile(QStringLiteral("/dev/i2c-1"), "x"));
        // The root is put in front by hand, because plain open() knows nothing of it.
        const int fd = ::open(qPrintable(m_root->file(QStringLiteral("/dev/i2c-1"))), O_RDWR);
        QVERIFY(fd >= 0);
        QCOMPARE(i2c_read(fd, 0x50, 0, 4, buf), 0);
        QCOMPARE(QByteArray(buf, 4), QByteArray(4, char(0xFF)));
        QCOMPARE(i2c_write(fd, 0x50, 0, 4, "wxyz"), 0);
        ::close(fd);
    }

    // The scenario must be a name that runFatalCase() knows. Error and output are texts to be
    // found somewhere in stderr and stdout; a row with an empty output accepts whatever was
    // printed.
    void failuresStopTheProcess_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QByteArray>("output");

        // Output to a pipe is normally buffered, so this row also requires that the progress line
        // is written out before the process dies.
        QTest::newRow("no SPI device") << QByteArray("no-spi-device")
                                       << QByteArray("can't open FPGA device: No such file or directory")
                                       << QByteArray("programming FPGA via /usr/local/veltrin/fpga.bit\n");
        QTest::newRow("missing bitstream")
            << QByteArray("missing-bitstream") << QByteArray("file can't be stat: No such file or directory")
            << QByteArray();
        QTest::newRow("empty bitstream") << QByteArray("empty-bitstream") << QByteArray("file is empty: ")
                                         << QByteArray();
        QTest::newRow("bitstream is a folder") << QByteArray("bitstream-is-directory")
                                               << QByteArray("file is a directory: Is a directory") << QByteArray();
        // This row and the next expect the same message, so only the scenario name tells which of
        // the two waits ran out.
        QTest::newRow("INIT does not go low")
            << QByteArray("init-stuck")
            << QByteArray("rev1 timeout waiting for pin to change state: Operation canceled") << QByteArray();
        QTest::newRow("DONE does not rise")
            << QByteArray("done-stuck")
            << QByteArray("rev1 timeout waiting for pin to change state: Operation canceled") << QByteArray();
        QTest::newRow("refused transfer")
            << QByteArray("odd-transfer") << QByteArray("can't send spi message: Invalid argument") << QByteArray();
    }

    void failuresStopTheProcess()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QByteArray, error);
        QFETCH(QByteArray, output);
        // The child serves its own simulator under this test's root.
        m_fpga->stop();

        QProcess child;
        // The child is this same program. It inherits the environment and takes its device root
        // from VELTRIN_ROOT.
        child.start(
            QCoreApplication::applicationFilePath(), {QStringLiteral("--fatal"), QString::fromLatin1(scenario)});
        QVERIFY(child.waitForFinished(10000));
        const QByteArray stderrText = child.readAllStandardError();
        // A signal must have ended the child. If runFatalCase() returns, with 0 or with 2, the
        // exit counts as normal and the test fails here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(stderrText.contains(error), stderrText.constData());
        QVERIFY(child.readAllStandardOutput().contains(output));
    }
};

// Written out in place of the Qt Test macro because --fatal has to be caught before qExec() would
// read it as an argument of its own. The child needs exactly two arguments, the flag and the
// scenario, and runs without an application object.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--fatal") == 0)
        return runFatalCase(argv[2]);
    QCoreApplication app(argc, argv);
    TestFpgaProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fpgaprogram.moc"
