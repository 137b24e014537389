/*
 * Checks CpfLog records and the trace functions cpf_trace, cpf_ansi_trace and cpf_log by the bytes
 * they leave on standard output. A test opens a StdoutCapture, logs, and compares the captured
 * text, in most cases after stripTimePrefixes() has taken off the part that changes from run to
 * run. The debug level comes from /etc/debug.level under a TestDeviceRoot and is kept after its
 * first reading, so it has to be forgotten between tests.
 */
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Cpf_Trace_p.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

class TestCpfLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every data row as well, so each row of debugLevelFromDeviceFile
    // reads its own file; otherwise the first row's level would hold for the rest.
    void init() { cpf_traceForgetDebugLevel(); }

    void recordLinePerSeverity_data()
    {
        QTest::addColumn<int>("severity");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fatal") << 0 << QByteArray("\033[1;30;41mFATAL: [main:120]: text 7\033[0m\033[0K");
        QTest::newRow("error") << 1 << QByteArray("\033[1;31mERROR: [main:120]: text 7\033[0m\033[0K");
        QTest::newRow("warn") << 2 << QByteArray("\033[1;33mWARN: [main:120]: text 7\033[0m\033[0K");
        // INFO carries no colour codes, and severities outside 0 to 5, such as 9 and -1 below,
        // come out as plain INFO lines too.
        QTest::newRow("info") << 3 << QByteArray("INFO: [main:120]: text 7");
        QTest::newRow("debug") << 4 << QByteArray("\033[1;36mDEBUG: [main:120]: text 7\033[0m\033[0K");
        QTest::newRow("verb") << 5 << QByteArray("\033[1;35mVERB: [main:120]: text 7\033[0m\033[0K");
        QTest::newRow("out of range") << 9 << QByteArray("INFO: [main:120]: text 7");
        QTest::newRow("negative") << -1 << QByteArray("INFO: [main:120]: text 7");
    }

    void recordLinePerSeverity()
    {
        QFETCH(int, severity);
        QFETCH(QByteArray, expected);
        StdoutCapture capture;
        // The temporary record ends with this statement, so its line is complete before the
        // capture is read.
        CpfLog(static_cast<CpfLog::Severity>(severity), "main", Q_FUNC_INFO, 120) << "text " << 7;
        const QByteArray out = capture.text();
        // The time prefix is optional blanks, digits, a dot, exactly six decimals and a blank, as
        // in "  12.345678 ".
        QVERIFY2(QRegularExpression(QStringLiteral("^ *\\d+\\.\\d{6} ")).match(QString::fromUtf8(out)).hasMatch(), out);
        QCOMPARE(stripTimePrefixes(out), QList<QByteArray>{expected});
        QVERIFY(out.endsWith('\n'));
        QVERIFY(!out.contains(Q_FUNC_INFO)); // the signature is kept, never printed
    }

    void emptyRecordPrintsNothing()
    {
        StdoutCapture capture;
        {
            CpfLog record(CpfLog::ERROR, "main", Q_FUNC_INFO, 1);
        }
        QCOMPARE(capture.text(), QByteArray());
    }

    void valuesAppendWithoutSeparator()
    {
        StdoutCapture capture;
        CpfLog(CpfLog::INFO, "Ctl_MgrIf", Q_FUNC_INFO, 5)
            << QStringLiteral("q") << QByteArray("b") << 'c' << QChar(u'\u00e9') << -3 << 4u << 5ul << true << false
            << CPF_TIMEOUT << static_cast<Cpf_Status>(42) << CpfLog::toHex(255) << CpfLog::toHex(-1);
        // Values join without blanks: -3, 4 and 5 give "-345", the accented letter becomes two
        // UTF-8 bytes, and -1 in hex is the 32-bit pattern 0xFFFFFFFF.
        QCOMPARE(stripTimePrefixes(capture.text()),
            QList<QByteArray>{"INFO: [Ctl_MgrIf:5]: qbc\xc3\xa9-345truefalseCPF_TIMEOUTUNKNOWN CPF_STATUS(42)"
                              "0x000000FF0xFFFFFFFF"});
    }

    void geometryAndEnumerations()
    {
        StdoutCapture capture;
        CpfLog(CpfLog::INFO, "f", "", 1) << QPoint(1, 2) << " " << QRect(0, 0, 800, 600);
        // 8 has a name and 9 has none; an unnamed value prints its number in brackets instead of
        // vanishing.
        CpfLog(CpfLog::INFO, "f", "", 2) << static_cast<Veltrin::OpaqueRegions>(8)
                                         << static_cast<Veltrin::OpaqueRegions>(9);
        CpfLog(CpfLog::INFO, "f", "", 3) << static_cast<Qdm_ViewMode_t>(1) << static_cast<Qdm_ViewMode_t>(2);
        QCOMPARE(stripTimePrefixes(capture.text()),
            (QList<QByteArray>{"INFO: [f:1]: QPoint(1,2) QRect(0,0 800x600)",
                "INFO: [f:2]: GRAB_PORT_CALIPERInvalid (9)", "INFO: [f:3]: QDM_VIEW_MODE_DUALUNKNOWN (2)"}));
    }

    void percentInTextIsPrintedAsIs()
    {
        StdoutCapture capture;
        // Logged text must travel as data: used as a format, "%s" would fetch an argument that
        // nobody passed.
        CpfLog(CpfLog::WARN, "f", "", 1) << "100%s %d";
        QVERIFY(capture.text().contains("WARN: [f:1]: 100%s %d"));
    }

    void longTraceIsCutOnStandardOutput()
    {
        const QByteArray text(2000, 'x');
        StdoutCapture capture;
        cpf_ansi_trace(nullptr, "%s", text.constData());
        const QList<QByteArray> lines = stripTimePrefixes(capture.text());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().size(), 1022);
    }

    void debugLevelFromDeviceFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("level");
        // A missing or empty file means level 3, while text without a number means 0. Of "00012"
        // the first four bytes count, "0001", hence 1.
        QTest::newRow("absent") << QByteArray() << false << 3;
        QTest::newRow("empty") << QByteArray() << true << 3;
        QTest::newRow("zero") << QByteArray("0\n") << true << 0;
        QTest::newRow("five") << QByteArray("5") << true << 5;
        QTest::newRow("no number") << QByteArray("debug") << true << 0;
        QTest::newRow("only four bytes") << QByteArray("00012") << true << 1;
    }

    void debugLevelFromDeviceFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, present);
        QFETCH(int, level);
        TestDeviceRoot root;
        // The absent and empty rows hold the same QByteArray, so this flag tells them apart.
        if (present)
            QVERIFY(root.writeFile(QStringLiteral("/etc/debug.level"), file));
        StdoutCapture capture;
        for (int l = 0; l <= 5; ++l)
            cpf_trace(l, "TRACE: level %d\n", l);
        QList<QByteArray> expected;
        // A trace prints when its level is not above the one set: level 3 lets 0, 1, 2 and 3
        // through, four lines.
        for (int l = 0; l <= level; ++l)
            expected << "TRACE: level " + QByteArray::number(l);
        QCOMPARE(stripTimePrefixes(capture.text()), expected);
    }

    void debugLevelIsReadOnce()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/etc/debug.level"), "0"));
        StdoutCapture capture;
        cpf_trace(1, "TRACE: one\n");
        // The first trace has already fixed the level at 0, so raising the file to 5 changes
        // nothing; a second reading would let "TRACE: two" out.
        QVERIFY(root.writeFile(QStringLiteral("/etc/debug.level"), "5"));
        cpf_trace(1, "TRACE: two\n");
        QCOMPARE(capture.text(), QByteArray());
    }

    void errorLineAlwaysPrints()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/etc/debug.level"), "0"));
        StdoutCapture capture;
        cpf_log("%s %d", "only a warning", 7);
        // Compared without stripping, because this line has no time prefix; the newline is added
        // by cpf_log().
        QCOMPARE(capture.text(), QByteArray("Error: only a warning 7\n"));
    }
};

QTEST_GUILESS_MAIN(TestCpfLog)
#include "tst_cpflog.moc"
