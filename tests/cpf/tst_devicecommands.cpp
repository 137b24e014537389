#include "CommandRunner.h"
#include "DeviceRoot.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"
#include "WriterHoldingFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

class TestDeviceCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathsStayAsTheyAreOnTheDevice()
    {
        qunsetenv("VELTRIN_ROOT");
        QCOMPARE(DeviceRoot::path(QStringLiteral("/etc/debug.level")), QStringLiteral("/etc/debug.level"));
        QVERIFY(!DeviceRoot::isSet());
    }

    void pathsMoveUnderTheRoot()
    {
        TestDeviceRoot root;
        QCOMPARE(DeviceRoot::path(QStringLiteral("/tmp/qtstartup")), root.path() + QStringLiteral("/tmp/qtstartup"));
        QCOMPARE(
            QString::fromStdString(DeviceRoot::path("/dev/spidev2.0")), root.path() + QStringLiteral("/dev/spidev2.0"));
        QCOMPARE(DeviceRoot::path(QStringLiteral("relative/file")), QStringLiteral("relative/file"));
        qputenv("VELTRIN_ROOT", QFile::encodeName(root.path()) + "//");
        QCOMPARE(DeviceRoot::path(QStringLiteral("/sys/x")), root.path() + QStringLiteral("/sys/x"));
    }

    void sharedMemoryNamesTakeThePrefix()
    {
        qunsetenv("VELTRIN_SHM_PREFIX");
        QCOMPARE(DeviceRoot::shmName(QStringLiteral("/fb.yuv")), QStringLiteral("/fb.yuv"));
        qputenv("VELTRIN_SHM_PREFIX", "t42-");
        QCOMPARE(DeviceRoot::shmName(QStringLiteral("/fb.yuv")), QStringLiteral("/t42-fb.yuv"));
        qunsetenv("VELTRIN_SHM_PREFIX");
    }

    void fixedCommandsRunOnlyUnderTheRoot()
    {
        TestDeviceRoot root;
        // The host has a /bin/date; under a device root without a stub it must
        // not be found, so a test never sets the machine's clock.
        QVERIFY(CommandRunner::resolve(QStringLiteral("/bin/date")).isEmpty());
        QVERIFY(CommandRunner::resolve(QStringLiteral("date")).isEmpty());
        QVERIFY(!CommandRunner::run(QStringLiteral("/bin/date"), {QStringLiteral("-s"), QStringLiteral("x")}).started);

        QVERIFY(sim::StubTool::install(root.path(), QStringLiteral("/usr/sbin/fw_printenv"), "modelId=ZOL3\n"));
        QCOMPARE(
            CommandRunner::resolve(QStringLiteral("fw_printenv")), root.file(QStringLiteral("/usr/sbin/fw_printenv")));
        QVERIFY(CommandRunner::resolve(QStringLiteral("../usr/sbin/fw_printenv")).isEmpty());
    }

    void argumentsTravelAsAListAndAreRecorded()
    {
        TestDeviceRoot root;
        QVERIFY(sim::StubTool::install(root.path(), QStringLiteral("/sbin/shutdown"), "bye", 3));
        const QStringList args{QStringLiteral("-h"), QStringLiteral("a b; rm -rf /"), QStringLiteral("$(id)"),
            QStringLiteral("two\nlines"), QString()};
        const CommandResult result = CommandRunner::run(QStringLiteral("/sbin/shutdown"), args);
        QVERIFY(result.started);
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.standardOutput, QByteArray("bye"));
        QVERIFY(!result.ok());
        QCOMPARE(sim::StubTool::calls(root.path(), QStringLiteral("/sbin/shutdown")), QList<QStringList>{args});
    }

    // A stub writes its record a line at a time; a test reading the log
    // meanwhile sees only the calls whose record is whole, never a call cut
    // short (which would be counted and then never read again).
    void aRecordStillBeingWrittenIsNoCallYet_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("header only") << QByteArray("CALL 2\n");
        QTest::newRow("header cut") << QByteArray("CAL");
        QTest::newRow("count cut") << QByteArray("CALL 1");
        QTest::newRow("fewer arguments") << QByteArray("CALL 3\n1:a\n2:bc\n");
        QTest::newRow("value cut") << QByteArray("CALL 1\n5:ab");
        QTest::newRow("length cut") << QByteArray("CALL 1\n1");
        QTest::newRow("newline missing") << QByteArray("CALL 1\n3:abc");
    }
    void aRecordStillBeingWrittenIsNoCallYet()
    {
        QFETCH(QByteArray, tail);
        TestDeviceRoot root;
        const QString tool = QStringLiteral("/usr/local/bin/calibrator_tx_test.sh");
        QVERIFY(sim::StubTool::install(root.path(), tool));
        QVERIFY(CommandRunner::run(tool, {QStringLiteral("6"), QStringLiteral("a b")}).ok());
        const QList<QStringList> whole{{QStringLiteral("6"), QStringLiteral("a b")}};
        QCOMPARE(sim::StubTool::calls(root.path(), tool), whole);
        // The stub's log, as its next call has begun to write it.
        QFile log(root.path() + QStringLiteral("/.stub-calls/_usr_local_bin_calibrator_tx_test.sh.log"));
        QVERIFY(log.open(QIODevice::Append));
        QCOMPARE(log.write(tail), tail.size());
        log.close();
        QCOMPARE(sim::StubTool::calls(root.path(), tool), whole);
    }

    // A tool whose file some process holds open for writing cannot be run
    // (a stub just written while another thread forked: the child holds it
    // until it runs its own program). The runner tries it again after a
    // pause, and runs it once the file is free; held for good, the start
    // fails after the last try, which the log says. Here a process of the
    // test's holds the file, and the pause after the try given lets it go and
    // waits until it has ended, which is what the runner's own pauses wait
    // for. The test itself never opens the file: a child of a start that
    // failed would inherit that hold, and a detached start's child lives on
    // after the runner has seen the failure.
    void aProgramHeldForWritingIsTriedAgain_data()
    {
        QTest::addColumn<bool>("detached");
        QTest::addColumn<int>("freedAfterTry"); // 0: never
        QTest::newRow("run, free after the first try") << false << 1;
        QTest::newRow("run, free before the last try") << false << CommandRunner::BusyTries - 1;
        QTest::newRow("run, never free") << false << 0;
        QTest::newRow("detached, free after the first try") << true << 1;
        QTest::newRow("detached, never free") << true << 0;
    }
    void aProgramHeldForWritingIsTriedAgain()
    {
        QFETCH(bool, detached);
        QFETCH(int, freedAfterTry);
        TestDeviceRoot root;
        const QString tool = QStringLiteral("/sbin/hwclock");
        QVERIFY(sim::StubTool::install(root.path(), tool, "set"));
        WriterHoldingFile holder;
        QVERIFY(holder.hold(root.file(tool)));
        QList<int> pauses;
        bool letGo = true;
        CommandRunner::setBusyPause([&](int failedTry) {
            pauses << failedTry;
            if (failedTry == freedAfterTry)
                letGo = holder.letGo();
        });
        const auto normalPause = qScopeGuard([] { CommandRunner::setBusyPause({}); });
        const bool free = freedAfterTry > 0;
        // The log is read before anything is checked: a failed check writes
        // to standard output too.
        StdoutCapture capture;
        bool started = false;
        CommandResult result;
        if (detached) {
            started = CommandRunner::startDetached(tool, {QStringLiteral("-w")});
            if (started)
                (void)QTest::qWaitFor([&] { return sim::StubTool::calls(root.path(), tool).size() == 1; }, 60000);
        } else {
            result = CommandRunner::run(tool, {QStringLiteral("-w")});
            started = result.started;
        }
        const QByteArray log = capture.text();
        QVERIFY(letGo);
        QCOMPARE(started, free);
        if (!detached) {
            QCOMPARE(result.ok(), free);
            QCOMPARE(result.standardOutput, free ? QByteArray("set") : QByteArray());
        }
        QList<int> expected;
        for (int failed = 1; failed <= (free ? freedAfterTry : CommandRunner::BusyTries - 1); ++failed)
            expected << failed;
        QCOMPARE(pauses, expected);
        QCOMPARE(sim::StubTool::calls(root.path(), tool).size(), free ? 1 : 0);
        QCOMPARE(log.count("is busy"), expected.size());
        QVERIFY2(log.contains("trying again (2 of " + QByteArray::number(CommandRunner::BusyTries) + ")"), log);
        QCOMPARE(log.contains("cannot run " + tool.toUtf8()), !free);
    }

    void hangingCommandIsKilledAfterItsTimeout()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/bin/slow"), "#!/bin/sh\nexec sleep 30\n"));
        QFile::setPermissions(root.file(QStringLiteral("/bin/slow")), QFile::ReadOwner | QFile::ExeOwner);
        QElapsedTimer timer;
        timer.start();
        const CommandResult result = CommandRunner::run(QStringLiteral("/bin/slow"), {}, 200);
        QVERIFY(result.started);
        QVERIFY(result.timedOut);
        QVERIFY(!result.ok());
        QVERIFY(timer.elapsed() < 10000);
    }
};

QTEST_GUILESS_MAIN(TestDeviceCommands)
#include "tst_devicecommands.moc"
