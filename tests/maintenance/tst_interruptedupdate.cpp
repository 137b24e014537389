// A service update cut short between its two renames (on a file system that
// cannot exchange two names) leaves the installed set under its hidden
// retired name and none under its own. The front end puts it back as it
// starts, before anything reads the folder.

#include "TestDeviceRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {
const QString kInstall = QStringLiteral("/usr/local/veltrin");
} // namespace

class TestInterruptedUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFrontEndPutsTheSetBackAsItStarts()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(kInstall + QStringLiteral("/.bin.old/tool"), "the installed tool"));
        QVERIFY(root.writeFile(kInstall + QStringLiteral("/.bin.tmp/tool"), "half of a new one"));
        QVERIFY(root.writeFile(QStringLiteral("/tmp/.keep"), ""));
        QProcess frontEnd;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELTRIN_ROOT"), root.path());
        frontEnd.setProcessEnvironment(environment);
        frontEnd.setProcessChannelMode(QProcess::ForwardedChannels);
        // It waits for the video pipeline's "RUN" after the repair: nothing
        // of the window is needed here. The FIFO it waits on is made once
        // the repair is over, the leftovers' removal included (the set is
        // back under its name before that).
        frontEnd.start(QStringLiteral(FRONTEND_PATH), {QStringLiteral("0")});
        QVERIFY(frontEnd.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(root.file(QStringLiteral("/tmp/qtstartup"))), 60000);
        frontEnd.kill();
        frontEnd.waitForFinished();
        QCOMPARE(root.readFile(kInstall + QStringLiteral("/bin/tool")), QByteArray("the installed tool"));
        QVERIFY(!QFileInfo::exists(root.file(kInstall + QStringLiteral("/.bin.old"))));
        QVERIFY(!QFileInfo::exists(root.file(kInstall + QStringLiteral("/.bin.tmp"))));
    }
};

QTEST_GUILESS_MAIN(TestInterruptedUpdate)
#include "tst_interruptedupdate.moc"
