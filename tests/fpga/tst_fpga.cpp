/*
 * Runs the Fpga and ClkMan calls in this process against a simulated FPGA that works under a
 * device root made anew for each test. init() writes a bitstream and starts the simulator, so a
 * test begins with the FPGA unconfigured; tests that need working registers go through
 * programmed() first. The checks look at both ends: what a call returned or logged, and which
 * events, SPI transfers and register values the simulator holds afterwards.
 */
#include "ClkMan.h"
#include "Fpga.h"
#include "FpgaSim.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QFile>
#include <QTest>

namespace {
const QString kBitstream = QStringLiteral("/usr/local/veltrin/fpga.bit");
const QString kClockChip = QStringLiteral("/sys/si5332/frequency");
// 11 August 2009, 14:27:05.
const quint32 kTimestamp = sim::FpgaSim::packTimestamp(11, 8, 9, 14, 27, 5);

// Searches line by line after the time prefixes are gone, so a match can't run across two lines.
bool hasLine(const QByteArray &captured, const QByteArray &text)
{
    for (const QByteArray &line : stripTimePrefixes(captured))
        if (line.contains(text))
            return true;
    return false;
}
} // namespace

class TestFpga : public QObject
{
    Q_OBJECT

private:
    // Declared before m_fpga so that it is also destroyed after it, as the simulator works under
    // this path.
    std::unique_ptr<TestDeviceRoot> m_root;
    std::unique_ptr<sim::FpgaSim> m_fpga;

    // Forces a load and then drops its records, so that a test sees just its own transfers and
    // events. The result goes to a QVERIFY in the test slot, because a QVERIFY in here would leave
    // this helper and not the test.
    bool programmed()
    {
        if (Fpga::program(true) != 0 || !m_fpga->configured())
            return false;
        m_fpga->clearRecords();
        return true;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so registers,
    // clock and files changed by one row don't reach the next.
    void init()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        QVERIFY(m_root->writeFile(kBitstream, sim::FpgaSim::makeBitstream(kTimestamp, 2000)));
        m_fpga = std::make_unique<sim::FpgaSim>(m_root->path());
        QVERIFY(m_fpga->start());
    }

    void cleanup()
    {
        m_fpga.reset();
        m_root.reset();
    }

    // For a read, the words are preset in the simulator and must come back; for a write, they are
    // sent. The frame is the whole transfer: 12 bits of register number, four bits that are 8 for
    // a write and 0 for a read, then two bytes a word, high byte first. Writing 0xBEEF and 0x0102
    // at 0xABC gives abc8 beef 0102, and reading three words from 0x123 gives 1230 and six zero
    // bytes.
    void registerFramesAreByteExact_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("reg");
        QTest::addColumn<QList<int>>("words");
        QTest::addColumn<QByteArray>("frame");

        // Reads: the words are what the FPGA holds (preset below).
        QTest::newRow("read the version") << false << 0x000 << QList<int>{0x012A} << QByteArray::fromHex("00000000");
        QTest::newRow("read the interrupt status")
            << false << 0x024 << QList<int>{0x0005} << QByteArray::fromHex("02400000");
        QTest::newRow("read three from 0x123")
            << false << 0x123 << QList<int>{0x1111, 0xBEEF, 0x0001} << QByteArray::fromHex("1230000000000000");
        // 0xF456 & 0xFFF is 0x456, so the frame starts with 4560 and the top digit is lost.
        QTest::newRow("register number keeps 12 bits")
            << false << 0xF456 << QList<int>{0x4242} << QByteArray::fromHex("45600000");
        QTest::newRow("write two at 0xABC")
            << true << 0xABC << QList<int>{0xBEEF, 0x0102} << QByteArray::fromHex("abc8beef0102");
    }

    void registerFramesAreByteExact()
    {
        QFETCH(bool, write);
        QFETCH(int, reg);
        QFETCH(QList<int>, words);
        QFETCH(QByteArray, frame);
        QVERIFY(programmed());
        m_fpga->setVersion(0x012A);
        if (!write)
            for (int i = 0; i < words.size(); ++i)
                m_fpga->setRegister((reg & 0xFFF) + i, quint16(words[i]));

        // For a read, the zeros make a word that was not stored show up, because the preset words
        // are all nonzero.
        std::vector<unsigned short> values(size_t(words.size()), 0);
        if (write) {
            for (int i = 0; i < words.size(); ++i)
                values[size_t(i)] = ushort(words[i]);
            QCOMPARE(Fpga::writeReg(ushort(reg), values.data(), int(values.size())), 0);
        } else {
            QCOMPARE(Fpga::readReg(ushort(reg), values.data(), int(values.size())), 0);
        }

        const QList<sim::FpgaSim::Transfer> transfers = m_fpga->transfers();
        // Register number and data must share one transfer. The transfers made while loading don't
        // count here, as programmed() has dropped them.
        QCOMPARE(transfers.size(), 1);
        QCOMPARE(transfers[0].wire, frame);
        QCOMPARE(transfers[0].speedHz, 10000000u);
        QCOMPARE(int(transfers[0].bitsPerWord), 8);
        QCOMPARE(int(transfers[0].mode), 3);
        for (int i = 0; i < words.size(); ++i) {
            // After a write, this shows that the caller's buffer was left unchanged.
            QCOMPARE(int(values[size_t(i)]), words[i]);
            QCOMPARE(int(m_fpga->registerValue((reg & 0xFFF) + i)), words[i]);
        }
    }

    void acknowledgingClearsInterruptBits()
    {
        QVERIFY(programmed());
        m_fpga->setRegister(Fpga::REG_INTERRUPT_STATUS, 0x0007);
        unsigned short status = 0;
        QCOMPARE(Fpga::readReg(Fpga::REG_INTERRUPT_STATUS, &status, 1), 0);
        QCOMPARE(int(status), 0x0007);
        // Acknowledged bits are cleared and the others stay: 0x0007 with 0x0005 acknowledged
        // leaves 0x0002.
        unsigned short handled = 0x0005;
        QCOMPARE(Fpga::writeReg(Fpga::REG_INTERRUPT_ACK, &handled, 1), 0);
        QCOMPARE(int(m_fpga->registerValue(Fpga::REG_INTERRUPT_STATUS)), 0x0002);
    }

    void dnaIsFourWordsFrom0x88()
    {
        QVERIFY(programmed());
        // Each word gets its own value, so a swapped or repeated register shows.
        for (int i = 0; i < 4; ++i)
            m_fpga->setRegister(0x88 + i, quint16(0x1000 + i));
        unsigned short dna[4] = {};
        QVERIFY(Fpga::getDna(dna));
        QCOMPARE(QList<int>({dna[0], dna[1], dna[2], dna[3]}), (QList<int>{0x1000, 0x1001, 0x1002, 0x1003}));
    }

    // With the simulator stopped, register calls return -1 and a failed read leaves the caller's
    // buffer as it was. getLoadedTS() reports the failure as all ones, the same value an
    // unconfigured FPGA gives.
    void registersWithoutSpiDevice()
    {
        m_fpga->stop();
        unsigned short values[2] = {0x1234, 0x5678};
        QCOMPARE(Fpga::readReg(0, values, 2), -1);
        QCOMPARE(int(values[0]), 0x1234);
        QCOMPARE(int(values[1]), 0x5678);
        QCOMPARE(Fpga::writeReg(0x26, values, 1), -1);
        QCOMPARE(Fpga::getLoadedTS(), 0xFFFFFFFFu);
        QVERIFY(!Fpga::getDna(values));
    }

    void timestampText_data()
    {
        QTest::addColumn<uint>("timestamp");
        QTest::addColumn<QString>("text");
        QTest::newRow("a build") << kTimestamp << QStringLiteral("08/11/09 - 14:27:05");
        // All ones shows each field at its full width: 4 bits of month, 5 of day, 6 of year, 5 of
        // hour and 6 each of minute and second, 32 in all. The text is made without a range check.
        QTest::newRow("unreadable registers") << 0xFFFFFFFFu << QStringLiteral("15/31/63 - 31:63:63");
        QTest::newRow("zero") << 0u << QStringLiteral("00/00/00 - 00:00:00");
    }

    void timestampText()
    {
        QFETCH(uint, timestamp);
        QFETCH(QString, text);
        QCOMPARE(Fpga::timestampToString(timestamp), text);
    }

    // The timestamp is the four bytes, high byte first, that follow the marker 30 01 a0 01. A
    // missing file, a missing marker or too few bytes after it all give 0.
    void bitstreamTimestamp_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<uint>("timestamp");

        QTest::newRow("after the user-access write")
            << true << sim::FpgaSim::makeBitstream(kTimestamp, 10) << kTimestamp;
        // The marker starts at byte 3, after a false start of 30 01 30, so the search must go byte
        // by byte and pick up again after a partial match.
        QTest::newRow("at an odd position") << true << QByteArray::fromHex("3001303001a00112345678ff") << 0x12345678u;
        QTest::newRow("first of two") << true << QByteArray::fromHex("3001a001000000013001a00100000002") << 1u;
        QTest::newRow("no marker") << true << QByteArray::fromHex("aa9955663001a0") << 0u;
        QTest::newRow("marker without its word") << true << QByteArray::fromHex("3001a001aabb") << 0u;
        QTest::newRow("no file") << false << QByteArray() << 0u;
    }

    void bitstreamTimestamp()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(uint, timestamp);
        // init() has already written a bitstream, which must go for the row that has no file.
        QFile::remove(m_root->file(kBitstream));
        if (present)
            QVERIFY(m_root->writeFile(kBitstream, content));
        QCOMPARE(Fpga::getBitStreamTS(), timestamp);
    }

    void programLoadsUnlessTheBitstreamIsLoaded()
    {
        // An unconfigured FPGA reads all ones.
        QCOMPARE(Fpga::getLoadedTS(), 0xFFFFFFFFu);

        QCOMPARE(Fpga::program(false), 0);
        QVERIFY(m_fpga->configured());
        QCOMPARE(Fpga::getLoadedTS(), kTimestamp);
        // The front-end clock goes to 100 MHz before the configuration starts.
        const QStringList events = m_fpga->events();
        // indexOf() gives -1 for a missing event, and that alone would pass the order check below.
        QVERIFY(events.indexOf(QStringLiteral("clock 100")) >= 0);
        QVERIFY(events.indexOf(QStringLiteral("clock 100")) < events.indexOf(QStringLiteral("value 115 1")));

        // The timestamps now match, so program(false) has nothing to do and leaves clock and pins
        // alone. program(true) loads again in spite of the match.
        m_fpga->clearRecords();
        StdoutCapture captured;
        QCOMPARE(Fpga::program(false), 0);
        QVERIFY(hasLine(captured.text(), "TRACE: FPGA 08/11/09 - 14:27:05 is already loaded"));
        QVERIFY(m_fpga->events().isEmpty());

        QCOMPARE(Fpga::program(true), 0);
        QVERIFY(m_fpga->events().contains(QStringLiteral("value 115 1")));
        QCOMPARE(Fpga::getLoadedTS(), kTimestamp);
    }

    void programRefusedWithoutFrontEndClock()
    {
        // Without the clock chip's file, program() gives up before it touches a configuration pin,
        // so no event is recorded.
        QVERIFY(QFile::remove(m_root->file(kClockChip)));
        QCOMPARE(Fpga::program(true), 6);
        QVERIFY(m_fpga->events().isEmpty());
        QVERIFY(!m_fpga->configured());
    }

    // The selection column picks the overload: false passes the request as MHz, true as a ClockSel
    // value. Asking for the present frequency succeeds without an event, and the refused 90 leaves
    // no event either. A selection that is not a named clock, such as 7, falls back to 80.
    void frontEndClock_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("80 when at 80") << 80 << false << 80 << 0 << QStringList();
        QTest::newRow("100 when at 80") << 80 << false << 100 << 0 << QStringList{QStringLiteral("clock 100")};
        QTest::newRow("80 when at 100") << 100 << false << 80 << 0 << QStringList{QStringLiteral("clock 80")};
        QTest::newRow("90 is refused") << 100 << false << 90 << -3 << QStringList();
        QTest::newRow("selection 1 is 100") << 80 << true << 1 << 0 << QStringList{QStringLiteral("clock 100")};
        QTest::newRow("selection 0 is 80") << 100 << true << 0 << 0 << QStringList{QStringLiteral("clock 80")};
        QTest::newRow("other selections are 80") << 100 << true << 7 << 0 << QStringList{QStringLiteral("clock 80")};
    }

    void frontEndClock()
    {
        QFETCH(int, current);
        QFETCH(bool, selection);
        QFETCH(int, request);
        QFETCH(int, result);
        QFETCH(QStringList, events);
        m_fpga->setAfeClockMhz(current);
        const int got =
            selection ? ClkMan::setAfeClock(static_cast<ClkMan::ClockSel>(request)) : ClkMan::setAfeClock(request);
        QCOMPARE(got, result);
        QCOMPARE(m_fpga->events(), events);
    }

    void frontEndClockWithoutClockChip()
    {
        // The two overloads report the same missing chip differently: -1 for a frequency, 5 for a
        // selection.
        QVERIFY(QFile::remove(m_root->file(kClockChip)));
        QCOMPARE(ClkMan::setAfeClock(100), -1);
        QCOMPARE(ClkMan::setAfeClock(ClkMan::AFE_CLK_100MHZ), 5);
    }

    // The high byte stands before the dot and the low byte after it, each as two uppercase hex
    // digits, so 0x0A0B reads 0A.0B.
    void startUpLogsTheVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("01.2A") << 0x012A << QByteArray("FPGA Version 01.2A loaded");
        QTest::newRow("0A.0B") << 0x0A0B << QByteArray("FPGA Version 0A.0B loaded");
        QTest::newRow("FF.FF") << 0xFFFF << QByteArray("FPGA Version FF.FF loaded");
    }

    void startUpLogsTheVersion()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, text);
        // The version is set while the FPGA is still unconfigured; start-up then loads the
        // bitstream itself, as the last check shows.
        m_fpga->setVersion(quint16(version));
        StdoutCapture captured;
        QVERIFY(Fpga::startUp());
        const QByteArray output = captured.text();
        QVERIFY2(hasLine(output, "INFO: [Fpga:") && hasLine(output, text), output.constData());
        QVERIFY(m_fpga->configured());
    }

    void startUpWithoutClockChipLeavesTheFpgaAlone()
    {
        QVERIFY(QFile::remove(m_root->file(kClockChip)));
        StdoutCapture captured;
        QVERIFY(!Fpga::startUp());
        const QByteArray text = captured.text();
        QVERIFY2(hasLine(text, "FATAL: [Fpga:") && hasLine(text, "SI5332 not available!"), text.constData());
        QVERIFY(m_fpga->events().isEmpty());
        // No transfer means that start-up stopped before it even read the loaded timestamp.
        QVERIFY(m_fpga->transfers().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFpga)
#include "tst_fpga.moc"
