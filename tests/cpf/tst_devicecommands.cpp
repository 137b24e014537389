#include "CommandRunner.h"
#include "DeviceRoot.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"

#include <QElapsedTimer>
#include <QFile>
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
