// The interrupt monitor on its own, under a device root with the
// power-button driver's stand-in: the registration, the interrupt words that
// come with SIGUSR1 (this process registers), their decoding, and the alarm
// lines with their report-once and every-poll rules.

#include "InterruptMonitor.h"
#include "PowerButtonDriverSim.h"
#include "SignalRecorder.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"
#include "irq_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <unistd.h>

using M = InterruptMonitor;

// Checks what InterruptMonitor emits and logs when a simulated driver feeds it. Interrupt words go
// out through the driver and come back as recorded signals once the event loop has run, while
// alarm lines are set in the driver and read when a test polls. One device root and one driver
// serve the whole run, but each test starts with idle alarm lines and a newly built monitor, so
// report-once state never carries over. Log output is compared line by line with the emitted
// signals, so an extra line or signal fails a test as surely as a lost one.
class TestInterruptMonitor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDeviceRoot> m_root;
    // Built on the path of m_root, so it has to be destroyed before the root is.
    std::unique_ptr<sim::PowerButtonDriverSim> m_driver;
    std::unique_ptr<InterruptMonitor> m_monitor;
    // Attached to the current m_monitor through a raw pointer; the two are always replaced
    // together, the recorder being dropped first.
    std::unique_ptr<SignalRecorder> m_emitted;
    QByteArray m_construction; // what the monitor logged while it was made

    // Raises word as the driver does, then an FPGA interrupt as a marker;
    // what the monitor emitted for word once the marker arrived (words are
    // handled one after the other).
    QStringList emittedFor(quint32 word)
    {
        // Each raise has to return 1. Otherwise the marker might never come, and the row fails at
        // once with "not raised" instead of after the full wait.
        if (m_driver->raise(word) != 1 || m_driver->raise(IRQ_WORD_FPGA) != 1)
            return {QStringLiteral("not raised")};
        // A word that carries the FPGA bit itself gives one fpgaInterrupt() before the marker's,
        // so two are awaited and one stays in the result.
        return untilMarker((word & IRQ_WORD_FPGA) ? 1 : 0);
    }

    // What was emitted until the marker's FPGA interrupt, fpgaInterrupts
    // others before it.
    QStringList untilMarker(int fpgaInterrupts = 0)
    {
        const QString marker = QStringLiteral("fpgaInterrupt()");
        QStringList calls;
        QElapsedTimer waited;
        waited.start();
        // The loop runs until the marker is in or five seconds have passed. With fpgaInterrupts 1
        // it needs two fpgaInterrupt() entries, since the first belongs to the word under test.
        while (calls.count(marker) < fpgaInterrupts + 1 && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            calls << m_emitted->take();
        }
        // Takes out a single entry, so an FPGA interrupt of the tested word is still returned. If
        // none came, the added text makes the comparison fail with a readable reason.
        if (!calls.removeOne(marker))
            calls << QStringLiteral("no marker");
        return calls;
    }

    void makeMonitor()
    {
        // The old recorder and monitor go before the new monitor is made. Assigning over m_monitor
        // alone would construct the new one while the old still existed.
        m_emitted.reset();
        m_monitor.reset();
        StdoutCapture capture;
        m_monitor = std::make_unique<InterruptMonitor>();
        // Read before the recorder is attached, so this text covers the construction and nothing
        // later.
        m_construction = capture.text();
        m_emitted = std::make_unique<SignalRecorder>(m_monitor.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        m_driver = std::make_unique<sim::PowerButtonDriverSim>(m_root->path());
        QVERIFY(m_driver->start());
    }

    void init()
    {
        // Set before the monitor exists, so an alarm left low by the previous test cannot reach
        // the new one.
        QVERIFY(m_driver->setAlarmLines(sim::PowerButtonDriverSim::kLinesIdle));
        makeMonitor();
        QVERIFY(m_monitor->registered());
    }

    void cleanup()
    {
        m_emitted.reset();
        m_monitor.reset();
    }

    void cleanupTestCase()
    {
        m_driver->stop();
        m_driver.reset();
        m_root.reset();
    }

    void registersWithTheDriver()
    {
        QCOMPARE(m_driver->registrations().last().pid, qint64(::getpid()));
        // init() has just made a monitor, so the newest registration is the one from this test.
        QCOMPARE(m_driver->registrations().last().argument, 0);
        // The monitors of earlier tests closed the device.
        QTRY_COMPARE(m_driver->registeredProcesses(), QList<qint64>{::getpid()});
        QCOMPARE(sourceLogLines(m_construction, QStringLiteral("mainwindow"), true),
            (QStringList{"DEBUG: Opening IRQ device", "DEBUG: Registering application with Power Button Driver"}));
    }

    void withoutTheDriverNothingIsRead()
    {
        // The driver is down only while the monitor is constructed. It is started again before the
        // first check that could return early, so a failure here does not leave later tests
        // without it.
        m_driver->stop();
        makeMonitor();
        QVERIFY(m_driver->start());
        QVERIFY(!m_monitor->registered());
        QCOMPARE(sourceLogLines(m_construction, QStringLiteral("mainwindow"), true),
            QStringList{"DEBUG: Opening IRQ device"});
        const int reads = m_driver->reads();
        // Zero pulls every alarm line low, so a poll that did read would emit signals as well as
        // raise the read count.
        QVERIFY(m_driver->setAlarmLines(0));
        m_monitor->pollAlarmLines();
        QCOMPARE(m_driver->reads(), reads);
        QCOMPARE(m_emitted->take(), QStringList());
    }

    void interruptWords_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("lines");
        const QString lid = QStringLiteral("DEBUG: Received LID IRQ, value: ");
        // Only the value 1 means closed; 0, 2 and -1 in the rows below all give lidChanged(true).
        // The logged value is 32 bits wide with its sign kept, so -1 appears as 0xFFFFFFFF.
        QTest::newRow("lid closed") << irq_make_word(IRQ_WORD_LID, 1) << QStringList{"lidChanged(false)"}
                                    << QStringList{lid + "0x00000001"};
        QTest::newRow("lid open") << irq_make_word(IRQ_WORD_LID, 0) << QStringList{"lidChanged(true)"}
                                  << QStringList{lid + "0x00000000"};
        QTest::newRow("lid value 2") << irq_make_word(IRQ_WORD_LID, 2) << QStringList{"lidChanged(true)"}
                                     << QStringList{lid + "0x00000002"};
        QTest::newRow("lid value -1") << irq_make_word(IRQ_WORD_LID, -1) << QStringList{"lidChanged(true)"}
                                      << QStringList{lid + "0xFFFFFFFF"};
        QTest::newRow("FFAIL") << irq_make_word(IRQ_WORD_FFAIL, 3) << QStringList()
                               << QStringList{"DEBUG: Received FFAIL IRQ, value: 0x00000003"};
        // In an interrupt word this bit is only logged, as an error. The batteryLow() signal comes
        // from the polled alarm lines instead.
        QTest::newRow("BATLOW") << irq_make_word(IRQ_WORD_BATLOW, 3) << QStringList()
                                << QStringList{
                                       "ERROR: Received BATLOW IRQ which should be disabled, value: 0x00000003"};
        QTest::newRow("TMPAL1") << irq_make_word(IRQ_WORD_TMPAL1, 3) << QStringList()
                                << QStringList{"DEBUG: Received TMPAL1 IRQ, value: 0x00000003"};
        QTest::newRow("TMPAL2") << irq_make_word(IRQ_WORD_TMPAL2, 3) << QStringList()
                                << QStringList{"DEBUG: Received TMPAL2 IRQ, value: 0x00000003"};
        QTest::newRow("OT") << irq_make_word(IRQ_WORD_OT, 3) << QStringList()
                            << QStringList{"DEBUG: Received OT IRQ, value: 0x00000003"};
        // With several bits set, each is logged with the same shared value, and the order of the
        // log lines is part of the check.
        QTest::newRow("every line, in order")
            << irq_make_word(
                   IRQ_WORD_FFAIL | IRQ_WORD_BATLOW | IRQ_WORD_TMPAL1 | IRQ_WORD_TMPAL2 | IRQ_WORD_OT | IRQ_WORD_LID,
                   0x1234)
            << QStringList{"lidChanged(true)"}
            << QStringList{"DEBUG: Received FFAIL IRQ, value: 0x00001234",
                   "ERROR: Received BATLOW IRQ which should be disabled, value: 0x00001234",
                   "DEBUG: Received TMPAL1 IRQ, value: 0x00001234", "DEBUG: Received TMPAL2 IRQ, value: 0x00001234",
                   "DEBUG: Received OT IRQ, value: 0x00001234", lid + "0x00001234"};
        // None of these bits belongs to a handled line, so there is neither a signal nor a log
        // line.
        QTest::newRow("unused bits") << irq_make_word(0xFF10, 7) << QStringList() << QStringList();
        // The FPGA's interrupt is all that is handled: the lid stays.
        QTest::newRow("FPGA and lid") << irq_make_word(IRQ_WORD_FPGA | IRQ_WORD_LID, 1)
                                      << QStringList{"fpgaInterrupt()"} << QStringList();
    }

    void interruptWords()
    {
        QFETCH(quint32, word);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, lines);
        // Starts before the word is raised and also spans the marker, which must therefore log
        // nothing itself.
        StdoutCapture capture;
        QCOMPARE(emittedFor(word), emitted);
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true), lines);
    }

    // The handler passes only SIGUSR1 with its word on; the word arrives
    // whole in the event loop.
    void signalHandlerWritesTheWord()
    {
        siginfo_t info{};
        info.si_value.sival_int = int(irq_make_word(IRQ_WORD_LID, 1));
        // Carries a valid lid word under the wrong signal number. If it were passed on,
        // lidChanged(false) would appear twice in the final comparison.
        InterruptMonitor::signalHandler(SIGUSR2, &info, nullptr);
        InterruptMonitor::signalHandler(SIGUSR1, nullptr, nullptr);
        InterruptMonitor::signalHandler(SIGUSR1, &info, nullptr);
        // The struct is reused for the marker, so the lid word must already have been taken out of
        // it when the previous call returned.
        info.si_value.sival_int = int(IRQ_WORD_FPGA);
        InterruptMonitor::signalHandler(SIGUSR1, &info, nullptr);
        QCOMPARE(untilMarker(), QStringList{"lidChanged(false)"});
    }

    void alarmLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("firstPoll");
        QTest::addColumn<QStringList>("secondPoll");
        QTest::addColumn<QStringList>("logged");
        // An alarm is a low bit: 0xFE is 1111 1110, bit 0 low, for the fan. Bits 1 to 3 are
        // battery, processor and front end, and the upper four are ignored, as 0x0F shows.
        QTest::newRow("idle") << 0xFF << QStringList() << QStringList() << QStringList();
        QTest::newRow("unused bits low") << 0x0F << QStringList() << QStringList() << QStringList();
        // Once per monitor.
        QTest::newRow("fan") << 0xFE << QStringList{"fanFailure()"} << QStringList()
                             << QStringList{"DEBUG: Received FFAIL (Fan Fail) IRQ"};
        QTest::newRow("battery low") << 0xFD << QStringList{"batteryLow()"} << QStringList()
                                     << QStringList{"DEBUG: Received BATLOW IRQ"};
        // At every poll.
        QTest::newRow("processor") << 0xFB << QStringList{"processorOverTemperature()"}
                                   << QStringList{"processorOverTemperature()"} << QStringList();
        QTest::newRow("front end") << 0xF7 << QStringList{"frontEndOverTemperature()"}
                                   << QStringList{"frontEndOverTemperature()"} << QStringList();
        // All four alarms at once: the second poll repeats only the two temperature signals.
        QTest::newRow("all") << 0xF0
                             << QStringList{"fanFailure()", "batteryLow()", "processorOverTemperature()",
                                    "frontEndOverTemperature()"}
                             << QStringList{"processorOverTemperature()", "frontEndOverTemperature()"}
                             << QStringList{"DEBUG: Received FFAIL (Fan Fail) IRQ", "DEBUG: Received BATLOW IRQ"};
    }

    void alarmLines()
    {
        QFETCH(int, lines);
        QFETCH(QStringList, firstPoll);
        QFETCH(QStringList, secondPoll);
        QFETCH(QStringList, logged);
        QVERIFY(m_driver->setAlarmLines(quint8(lines)));
        const int reads = m_driver->reads();
        // Spans both polls, so a single expected line also proves that the second poll did not log
        // it again.
        StdoutCapture capture;
        m_monitor->pollAlarmLines();
        QCOMPARE(m_emitted->take(), firstPoll);
        m_monitor->pollAlarmLines();
        QCOMPARE(m_emitted->take(), secondPoll);
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true), logged);
        // Each poll reads the driver exactly once, even when an alarm was already reported.
        QCOMPARE(m_driver->reads(), reads + 2);
    }

    // Once per monitor, not once per alarm: a line that recovers and fails
    // again is not reported again.
    void fanFailureReportedOnceAcrossRecovery()
    {
        // Low, high, then low again, with a poll at each step. The signals are taken only after
        // the third, so a second report would show as an extra entry.
        for (quint8 lines : {quint8(0xFE), sim::PowerButtonDriverSim::kLinesIdle, quint8(0xFE)}) {
            QVERIFY(m_driver->setAlarmLines(lines));
            m_monitor->pollAlarmLines();
        }
        QCOMPARE(m_emitted->take(), QStringList{"fanFailure()"});
    }

    void failedReadIsTraced()
    {
        // Replaces the driver's file with text that is no line value. The poll must then leave a
        // trace and emit nothing; init() sets the lines afresh for the next test.
        QFile file(m_driver->alarmLinesFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no byte");
        // Closing flushes the buffered text, so the poll below sees it.
        file.close();
        StdoutCapture capture;
        m_monitor->pollAlarmLines();
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("mainwindow"), true),
            QStringList{"TRACE: monitorGPIO:: Failed to read IRQs file!"});
        QCOMPARE(m_emitted->take(), QStringList());
    }

    // The timer polls by itself until the device is closed.
    void pollsUntilClosed()
    {
        // Construction does not start the timer, which is why the other tests can count reads from
        // their own polls.
        QVERIFY(!m_monitor->isPolling());
        const int reads = m_driver->reads();
        m_monitor->startAlarmLinePolling(20);
        // Waiting for two further reads shows that polling repeats.
        QTRY_VERIFY(m_driver->reads() >= reads + 2);
        m_monitor->closeDevice();
        QVERIFY(!m_monitor->isPolling());
        QVERIFY(!m_monitor->registered());
        // No read follows: the monitor no longer polls, and what waits to run
        // now is handled first.
        const int closedAt = m_driver->reads();
        QCoreApplication::processEvents();
        QCOMPARE(m_driver->reads(), closedAt);
        // Closed, the process is no longer signalled.
        QTRY_VERIFY(m_driver->registeredProcesses().isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which gives them an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestInterruptMonitor)

#include "tst_interruptmonitor.moc"
