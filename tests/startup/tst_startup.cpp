/*
 * Checks what happens before and around the event loop: reading the command line, logging Qt
 * messages, waiting on the start-up FIFO, raising the open file limit and reacting to signals.
 * Signals end or disturb a process, so those tests start this same binary again with "--child" and
 * a mode, then judge it by exit code, merged output and the files left under the device root. The
 * other tests call the start-up functions in this process and read what they print through a
 * capture of stdout. A child gets its device root through the environment, so what it writes lands
 * in the test's own folder.
 */
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "ProcessSignals.h"
#include "StartUp.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"
#include "VideoPipelineSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {
// The bytes written into the start-up FIFO that its reader has not read yet;
// -1 when nobody reads it.
int unreadStartupBytes()
{
    // Without O_NONBLOCK, opening a FIFO for writing blocks until a reader appears; with it the
    // open fails at once, which gives the -1.
    const int fd = ::open(DeviceRoot::path("/tmp/qtstartup").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int unread = -1;
    if (::ioctl(fd, FIONREAD, &unread) != 0)
        unread = -1;
    ::close(fd);
    return unread;
}
QString g_self;

// The child half of the signal tests: runs under a device root given by the
// parent and ends the way the signal makes it.
int childMain(int argc, char **argv, const char *mode)
{
    // The handlers go in before the mode is looked at, so every mode runs with them. The codes 96
    // to 99 each mark a place where the child went another way than expected; the parent expects
    // 0, or 1 for a crash.
    installQtSignalHandlers();
    if (std::strcmp(mode, "segv") == 0) {
        std::raise(SIGSEGV);
        return 99;
    }
    if (std::strcmp(mode, "broken-pipe") == 0) {
        // A write to a pipe (or socket) whose reader is gone.
        int ends[2];
        if (::pipe(ends) != 0)
            return 97;
        ::close(ends[0]);
        // By default SIGPIPE would kill the process inside write(), and no line would be printed.
        // errno is read only after write() has failed, since a successful call leaves it without
        // meaning.
        const bool failed = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
        std::printf("%s\n", failed ? "write failed: EPIPE" : "write did not fail");
        return failed ? 0 : 96;
    }
    if (std::strcmp(mode, "term-early") == 0) {
        std::raise(SIGTERM); // before any event loop: ends at once
        return 99;
    }
    // Any mode not matched above arrives here; the parent uses "term-loop".
    QCoreApplication app(argc, argv);
    enableShutdownThroughEventLoop();
    // The zero timer fires only once exec() is running, so the signal meets a live event loop,
    // unlike in "term-early". exec() must then return 0 by itself.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    return app.exec() == 0 ? 0 : 98;
}

// Runs one mode to its end and returns stdout and stderr as one text. The exit code is -1 when a
// signal killed the child, so a crash that was not handled cannot pass for a normal status.
QByteArray runChild(const char *mode, const QString &root, int *exitCode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRIN_ROOT"), root);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(g_self, {QStringLiteral("--child"), QString::fromLatin1(mode)});
    child.waitForFinished(10000);
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return child.readAll();
}
} // namespace

// The signal tests go through runChild(); the others work on this process and put back what they
// change for all of it, such as the message handler and the file limit.
class TestStartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("port");
        QTest::addColumn<uint>("host");
        const QString p = QStringLiteral("QtFrontEnd");
        QTest::newRow("port only") << QStringList{p, "5000"} << true << 5000 << 0x7F000001u;
        QTest::newRow("one dash") << QStringList{p, "5000", "-host", "10.0.0.5"} << true << 5000 << 0x0A000005u;
        QTest::newRow("host last") << QStringList{p, "5000", "--host"} << true << 5000 << 0x7F000001u;
        // A part that is no number counts as 0, so 10.x.0.5 gives the same value as 10.0.0.5.
        QTest::newRow("part no number") << QStringList{p, "5000", "--host", "10.x.0.5"} << true << 5000 << 0x0A000005u;
        QTest::newRow("later replaces") << QStringList{p, "1", "--host", "10.0.0.5", "--host", "10.0.0.6"} << true << 1
                                        << 0x0A000006u;
        QTest::newRow("three parts refused")
            << QStringList{p, "1", "--host", "10.0.0.5", "--host", "10.0.7"} << true << 1 << 0x0A000005u;
        // The port keeps its low 16 bits: 70000 - 65536 = 4464.
        QTest::newRow("low 16 bits") << QStringList{p, "70000"} << true << (70000 & 0xFFFF) << 0x7F000001u;
        QTest::newRow("no port") << QStringList{p} << false << 0 << 0u;
        QTest::newRow("port no number") << QStringList{p, "mailbox"} << false << 0 << 0u;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        QFETCH(int, port);
        QFETCH(uint, host);
        StdoutCapture capture;
        const auto line = StartUp::parseCommandLine(arguments);
        const QByteArray log = capture.text();
        QCOMPARE(line.has_value(), accepted);
        // A refused line holds no value, so the test has to leave before the dereferences below.
        if (!accepted) {
            QVERIFY(log.contains("TRACE: Missing required argument:"));
            QVERIFY(log.contains("TRACE:     QtFrontEnd <mboxPort>"));
            return;
        }
        QCOMPARE(int(line->mailboxPort), port);
        QCOMPARE(uint(line->controlManagerHost), host);
    }

    void qtMessagesReachTheLog()
    {
        const QtMessageHandler testLog = qInstallMessageHandler(qtMessageToCpfLog);
        StdoutCapture capture;
        qWarning("[VideoPane.cpp:42] pane too small");
        qCritical("plain text");
        // The test's own handler returns before the comparison, so that a failure is reported in
        // the usual way.
        qInstallMessageHandler(testLog);
        // A position in brackets at the start of the text becomes the log position and also stays
        // in the message; plain text gets a fixed position.
        QCOMPARE(stripTimePrefixes(capture.text()),
            (QList<QByteArray>{"\033[1;33mWARN: [VideoPane.cpp:42]: [VideoPane.cpp:42] pane too small\033[0m\033[0K",
                "\033[1;31mERROR: [main.cpp:356]: plain text\033[0m\033[0K"}));
    }

    void startUpWaitsForRun()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/tmp/.keep"), ""));
        sim::VideoPipelineSim pipeline(800, 600);
        // A confused writer first: only "RUN" releases the start-up. "RUN"
        // follows once the front end has read the first text, so that the two
        // are never read as one.
        std::thread writer([&] {
            sim::VideoPipelineSim early(800, 600);
            early.releaseStartup("HELLO");
            early.waitReleased(5000);
            const QDeadlineTimer deadline(10000);
            // Both -1 (no reader yet) and a positive count keep the loop going; only an open and
            // empty FIFO ends it. The deadline makes sure that the thread can be joined.
            while (unreadStartupBytes() != 0 && !deadline.hasExpired())
                std::this_thread::yield();
            pipeline.releaseStartup("RUN");
        });
        StdoutCapture capture;
        StartUp::waitForVideoPipeline();
        const QByteArray log = capture.text();
        writer.join();
        QVERIFY(pipeline.waitReleased(0));
        QVERIFY2(log.contains("Qt is beginning."), log);

        // Present already (a restart): no wait.
        StdoutCapture again;
        // Nobody writes to the FIFO this time, so a second wait would never be released.
        StartUp::waitForVideoPipeline();
        QVERIFY(!again.text().contains("Waiting for framebuffer"));
    }

    void crashAppendsOneRecord()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/home/root/veltrin_data/.local_system/qt_stack_trace"), "old\n"));
        int code = 0;
        runChild("segv", root.path(), &code);
        QCOMPARE(code, 1);
        const QByteArray record = root.readFile(QStringLiteral("/home/root/veltrin_data/.local_system/qt_stack_trace"));
        QVERIFY(record.startsWith("old\n\n-- "));
        // The separator line is 94 characters long: 3 + 19 for date and time + 1 + 71 dashes. Each
        // number must have exactly eight hex digits, because a blank or line end follows.
        const QRegularExpression shape(
            QStringLiteral("\\n-- \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d -{71}\\n\\nQT CRASH signal=SIGSEGV "
                           "pid=0x[0-9a-f]{8} pc=0x[0-9a-f]{8} addr=0x[0-9a-f]{8}\\nRaw backtrace:\\n"));
        QVERIFY2(shape.match(QString::fromLatin1(record)).hasMatch(), record);
        QCOMPARE(record.count("QT CRASH"), 1);
    }

    // A reader that went away (a log pipe, a peer's socket) is an error for
    // the write, never the end of the process.
    void brokenPipeFailsTheWriteOnly()
    {
        TestDeviceRoot root;
        int code = -1;
        const QByteArray output = runChild("broken-pipe", root.path(), &code);
        QCOMPARE(code, 0);
        QVERIFY2(output.contains("write failed: EPIPE"), output);
    }

    // A stick run holds a descriptor for each folder it writes into: the
    // soft limit of open files is raised to the hard one.
    void theOpenFileLimitIsRaisedToTheHardOne()
    {
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit lowered = saved;
        // Only the soft limit is lowered, as an ordinary process could not raise the hard one
        // again. With a hard limit of 4096 the soft one becomes 64; min() keeps it from exceeding
        // a smaller hard limit, which setrlimit() would reject.
        lowered.rlim_cur = std::min<rlim_t>(saved.rlim_max, 64);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        QVERIFY(StartUp::raiseOpenFileLimit());
        rlimit now{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
        QCOMPARE(now.rlim_cur, saved.rlim_max);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    }

    void termEndsWithStatusZero()
    {
        TestDeviceRoot root;
        int code = -1;
        // No event loop exists yet, so the handler itself has to end the process with status 0.
        const QByteArray early = runChild("term-early", root.path(), &code);
        QCOMPARE(code, 0);
        QVERIFY2(early.contains("QT SHUTDOWN SIGNAL: 15"), early);
        const QByteArray running = runChild("term-loop", root.path(), &code);
        QCOMPARE(code, 0);
        QVERIFY2(running.contains("DEBUG: [main:"), running);
        QVERIFY2(running.contains("QT SHUTDOWN SIGNAL: 15"), running);
    }
};

int main(int argc, char **argv)
{
    // The child branch comes before any Qt object, so that a mode can meet its signal without an
    // application. It passes 1 as argc, which hides "--child" and the mode from the child's
    // QCoreApplication.
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return childMain(1, argv, argv[2]);
    QCoreApplication app(argc, argv);
    // The path is known only once the application object exists, and runChild() needs it to start
    // this binary.
    g_self = QCoreApplication::applicationFilePath();
    TestStartUp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
