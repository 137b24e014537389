// The host's side of the real-FAT tests (FatStick::runInsideUserModeLinux):
// what a test program that runs itself inside the user-mode kernel tells
// CTest. Its exit status is read with SKIP_RETURN_CODE 77, so 77 must mean
// "this machine has no such kernel" and nothing else: never a guest that did
// not boot, did not end or ended with 77 (QTest's count of 77 failures), and
// never on a CI machine. A stand-in program (fixtures/fatguest.cpp) goes
// through the entry with a kernel that is missing, a stand-in kernel that
// acts out a guest, or the real one.

#include "FatStick.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {
constexpr int kFixtureGuardMs = 300000;

// Stand-in kernels: each a script that acts out one guest, given the
// arguments the host gives the real kernel (the work folder as
// VELTRIN_UML_GUEST=...).
const char *const kWorkFolder = R"(#!/bin/sh
for argument; do
  case "$argument" in VELTRIN_UML_GUEST=*) work=${argument#VELTRIN_UML_GUEST=} ;; esac
done
)";

QByteArray standInKernel(const QByteArray &guest)
{
    return QByteArray(kWorkFolder) + guest;
}

// What a stand-in kernel does, by the row's name for it.
QByteArray guestActedOut(const QString &kernel)
{
    if (kernel == QLatin1String("boots not"))
        return standInKernel("echo 'Kernel panic - not syncing: no init found'\nexit 1\n");
    if (kernel == QLatin1String("never ends"))
        return standInKernel("sleep 86400 &\nwait\n"); // with a helper, as the real kernel has
    // "ends N": the guest's test ends with N, as the real init reports it.
    const QByteArray status = kernel.section(QLatin1Char(' '), 1).toLatin1();
    return standInKernel(": > \"$work/started\"\necho 'the test inside wrote this' > \"$work/output\"\necho " + status
        + " > \"$work/status\"\nexit 0\n");
}

// The fields of /proc/<pid>/stat after the name: state, ppid, pgrp,
// session, ...; empty for a process gone.
QList<QByteArray> statFields(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // pid (comm) state ppid pgrp session ...: the name may hold blanks.
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// Ends every process of session: the fixture, the kernel it started in a
// group of its own, and whatever that one started.
void endSession(qint64 session)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        const QList<QByteArray> fields = statFields(entry);
        if (fields.size() > 3 && fields.at(3).toLongLong() == session)
            ::kill(pid_t(entry.toLongLong()), SIGKILL);
    }
}

// Whether a process of group is still running (not a zombie).
bool groupRuns(qint64 group)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        const QList<QByteArray> fields = statFields(entry);
        if (fields.size() > 2 && fields.at(2).toLongLong() == group && fields.at(0) != "Z")
            return true;
    }
    return false;
}

// The names of the processes of session still running.
QStringList sessionRuns(qint64 session)
{
    QStringList names;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        const QList<QByteArray> fields = statFields(entry);
        if (fields.size() > 3 && fields.at(3).toLongLong() == session && fields.at(0) != "Z") {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
            names << (comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : entry);
        }
    }
    return names;
}

// The hang guard's end of a fixture: every process of its session, then
// the fixture itself reaped.
void endFixture(QProcess &fixture, qint64 session)
{
    endSession(session);
    fixture.waitForFinished(-1);
}

// A fixture started in a session of its own, so that one that hangs is
// ended with all it started (its kernel runs in a group of its own).
void startFixture(QProcess &fixture, const QString &cwd, const QProcessEnvironment &environment)
{
    fixture.setProcessChannelMode(QProcess::MergedChannels);
    fixture.setWorkingDirectory(cwd);
    fixture.setProcessEnvironment(environment);
    fixture.setChildProcessModifier([] { ::setsid(); });
    fixture.start(QStringLiteral(FATGUEST_FIXTURE_PATH), {});
}
} // namespace

class TestFatGuest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // kernel: "missing", "real", or a stand-in ("boots not", "never ends",
    // "ends N"); modules: "missing", "present" (a stand-in tree) or "real";
    // ci: the CI variable (empty: unset); status: the exit status CTest
    // reads; says: a line the program must print.
    void whatCTestIsTold_data()
    {
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("modules");
        QTest::addColumn<QString>("ci");
        QTest::addColumn<int>("limitSeconds");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const int skip = FatStick::kSkipped;
        const QString skipped = QStringLiteral("SKIP   : real FAT cannot be run on this machine: ");
        const QString mustRun = QStringLiteral("FAIL!  : real FAT must run on a CI machine (CI=%1), but cannot: ");
        QTest::newRow("no kernel: skipped") << "missing"
                                            << "present"
                                            << "" << 60 << skip << skipped + "/";
        QTest::newRow("no vfat module: skipped") << "ends 0"
                                                 << "missing"
                                                 << "" << 60 << skip << skipped + "no vfat";
        QTest::newRow("no kernel, CI=false: skipped") << "missing"
                                                      << "present"
                                                      << "false" << 60 << skip << skipped;
        QTest::newRow("no kernel on CI: failed") << "missing"
                                                 << "present"
                                                 << "true" << 60 << 1 << mustRun.arg("true");
        QTest::newRow("no vfat module on CI: failed") << "ends 0"
                                                      << "missing"
                                                      << "1" << 60 << 1 << mustRun.arg("1");
        QTest::newRow("a guest that does not boot: failed")
            << "boots not"
            << "present"
            << "" << 60 << 1 << "FAIL!  : the user-mode kernel did not boot (it ended with status 1)";
        QTest::newRow("a guest that never ends: stopped, failed")
            << "never ends"
            << "present"
            << "" << 1 << 1
            << "FAIL!  : the user-mode kernel did not end within 1 s and was stopped with its process group ";
        QTest::newRow("a guest whose test ends with 77: failed")
            << "ends 77"
            << "present"
            << "" << 60 << 1 << "FAIL!  : the test ended with status 77 inside the user-mode kernel";
        QTest::newRow("a guest whose test ends with 1: failed")
            << "ends 1"
            << "present"
            << "" << 60 << 1 << "FAIL!  : the test ended with status 1 inside the user-mode kernel";
        QTest::newRow("a guest whose test passes: passed") << "ends 0"
                                                           << "present"
                                                           << "" << 60 << 0 << "the test inside wrote this";
        QTest::newRow("on CI, a guest whose test passes: passed") << "ends 0"
                                                                  << "present"
                                                                  << "true" << 60 << 0 << "the test inside wrote this";
        // The real kernel, end to end: the init's status reaches the host.
        QTest::newRow("real kernel, the test ends with 77: failed")
            << "real"
            << "real"
            << "" << FatStick::kGuestLimitSeconds << 1
            << "FAIL!  : the test ended with status 77 inside the user-mode kernel";
        QTest::newRow("real kernel, the test passes: passed")
            << "real"
            << "real"
            << "" << FatStick::kGuestLimitSeconds << 0 << "the guest's side ran";
        // Stopped whether or not the guest got as far as the test.
        QTest::newRow("real kernel, the test never ends: stopped, failed")
            << "real"
            << "real"
            << "" << 20 << 1
            << "FAIL!  : the user-mode kernel did not end within 20 s and was stopped with its process group ";
    }
    void whatCTestIsTold()
    {
        QFETCH(QString, kernel);
        QFETCH(QString, modules);
        QFETCH(QString, ci);
        QFETCH(int, limitSeconds);
        QFETCH(int, status);
        QFETCH(QString, says);
        if (kernel == QLatin1String("real")) {
            FATSTICK_NEEDS_GUEST();
        }
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString cwd = scratch.filePath(QStringLiteral("build"));
        QVERIFY(QDir().mkpath(cwd));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("CI"));
        if (!ci.isEmpty())
            environment.insert(QStringLiteral("CI"), ci);
        environment.insert(QStringLiteral("FATGUEST_LIMIT_S"), QString::number(limitSeconds));
        if (kernel == QLatin1String("missing")) {
            environment.insert(QStringLiteral("FATGUEST_KERNEL"), scratch.filePath(QStringLiteral("linux.uml")));
        } else if (kernel == QLatin1String("real")) {
            const bool hang =
                QTest::currentDataTag() == QByteArray("real kernel, the test never ends: stopped, failed");
            environment.insert(
                QStringLiteral("FATGUEST_ENDS"), hang ? QStringLiteral("hang") : QString::number(status ? 77 : 0));
        } else {
            const QString path = scratch.filePath(QStringLiteral("linux.uml"));
            QFile script(path);
            QVERIFY(script.open(QIODevice::WriteOnly));
            QVERIFY(script.write(guestActedOut(kernel)) > 0);
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            environment.insert(QStringLiteral("FATGUEST_KERNEL"), path);
        }
        if (modules == QLatin1String("missing")) {
            environment.insert(QStringLiteral("FATGUEST_MODULES"), scratch.filePath(QStringLiteral("modules")));
        } else if (modules == QLatin1String("present")) {
            const QString tree = scratch.filePath(QStringLiteral("modules"));
            QVERIFY(QDir().mkpath(tree + QStringLiteral("/6.1.0/kernel/fs/fat")));
            QFile module(tree + QStringLiteral("/6.1.0/kernel/fs/fat/vfat.ko"));
            QVERIFY(module.open(QIODevice::WriteOnly));
            environment.insert(QStringLiteral("FATGUEST_MODULES"), tree);
        }

        QProcess fixture;
        startFixture(fixture, cwd, environment);
        QVERIFY(fixture.waitForStarted(-1));
        const qint64 session = fixture.processId();
        if (!fixture.waitForFinished(kFixtureGuardMs)) {
            endFixture(fixture, session);
            QFAIL("the fixture did not end");
        }
        const QString output = QString::fromLocal8Bit(fixture.readAll());
        QVERIFY2(fixture.exitStatus() == QProcess::NormalExit, qPrintable(output));
        QVERIFY2(fixture.exitCode() == status,
            qPrintable(QStringLiteral("exit status %1, not %2:\n%3").arg(fixture.exitCode()).arg(status).arg(output)));
        QVERIFY2(output.contains(says), qPrintable(output));
        // Nothing of a guest is left in the folder the test ran in (the
        // stick's image least of all), whatever the outcome.
        QCOMPARE(
            QDir(cwd).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
        // A stopped guest's helpers went with it.
        static const QRegularExpression stopped(QStringLiteral("was stopped with its process group ([0-9]+)"));
        if (const QRegularExpressionMatch group = stopped.match(output); group.hasMatch())
            QTRY_VERIFY_WITH_TIMEOUT(!groupRuns(group.captured(1).toLongLong()), 30000);
    }

    // The hang guard of the test above, fired on a fixture whose stand-in
    // kernel never ends and has a helper running (as the real one does):
    // nothing of the fixture's session is left, the helper least of all.
    void aHungFixtureIsEndedWithAllItStarted()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString kernel = scratch.filePath(QStringLiteral("linux.uml"));
        QFile script(kernel);
        QVERIFY(script.open(QIODevice::WriteOnly));
        QVERIFY(script.write(guestActedOut(QStringLiteral("never ends"))) > 0);
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString modules = scratch.filePath(QStringLiteral("modules"));
        QVERIFY(QDir().mkpath(modules + QStringLiteral("/6.1.0/kernel/fs/fat")));
        QFile module(modules + QStringLiteral("/6.1.0/kernel/fs/fat/vfat.ko"));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FATGUEST_KERNEL"), kernel);
        environment.insert(QStringLiteral("FATGUEST_MODULES"), modules);
        environment.insert(QStringLiteral("FATGUEST_LIMIT_S"), QString::number(FatStick::kGuestLimitSeconds));

        QProcess fixture;
        startFixture(fixture, scratch.path(), environment);
        QVERIFY(fixture.waitForStarted(-1));
        const qint64 session = fixture.processId();
        // Once the kernel's helper runs.
        QTRY_VERIFY_WITH_TIMEOUT(sessionRuns(session).contains(QStringLiteral("sleep")), 60000);
        endFixture(fixture, session);
        QTRY_COMPARE_WITH_TIMEOUT(sessionRuns(session), QStringList(), 30000);
    }
};

QTEST_GUILESS_MAIN(TestFatGuest)

#include "tst_fatguest.moc"
