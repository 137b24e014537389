// Runs against real mounts at the stick's mount folder, in a mount namespace
// of this process's own (made before anything else runs; without the right
// to make one every case is skipped, and on a CI machine that is a failure,
// as for the real-FAT tests): a stick knocked loose and re-seated during an
// export or a backup, and a stick too small for the backup.

#include "BackupRestoreThread.h"
#include "ExportFixtures.h"
#include "FatStick.h"
#include "FileFaults.h"
#include "FlushRecorder.h"
#include "StickNameRecord.h"
#include "TransferFiles.h"

#include "FolderListing.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace ExportFixtures;

namespace {
const QString kStick = QStringLiteral("/media/sda1");
constexpr int kBackupGuardMs = 120000;
bool s_isolated = false;

bool bind(const QString &from, const QString &to)
{
    return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr, MS_BIND, nullptr)
        == 0;
}

// The stick knocked loose and seated again at once: the same folder mounted
// anew at the same place, with the same device and inode numbers.
bool reseat(const QString &backing, const QString &mountFolder)
{
    return ::umount2(QFile::encodeName(mountFolder).constData(), MNT_DETACH) == 0 && bind(backing, mountFolder);
}
} // namespace

class TestStickMounts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<sim::UsbStickSim> m_stick;
    QTemporaryDir m_backing; // what the stick holds

    QString host(const QString &device) const { return m_env->hostPath(device); }
    QString stickHost() const { return host(kStick); }

    void unmountStick()
    {
        while (::umount2(QFile::encodeName(stickHost()).constData(), MNT_DETACH) == 0) { }
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!s_isolated && FatStick::mustRun())
            QFAIL("no mount namespace of the test's own (needs root), and a CI machine must run these cases");
        if (!s_isolated)
            QSKIP("no mount namespace of the test's own (needs root)");
        m_env = std::make_unique<Environment>();
        QVERIFY(m_env->ready());
        m_stick = std::make_unique<sim::UsbStickSim>(m_env->root().path());
        QVERIFY(m_stick->install());
        QVERIFY(m_backing.isValid());
    }

    void init()
    {
        unmountStick();
        m_stick->unplug(QStringLiteral("/dev/sda1"));
        QDir(m_backing.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_backing.path()));
        QVERIFY(m_stick->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        QDir(host(QStringLiteral("/tmp/backup"))).removeRecursively();
    }

    void cleanup() { unmountStick(); }

    // Re-seated after the last copy, before the copies take their names: the
    // run fails, and no name on the stick holds one of its files. The names
    // record went on first, as before every name it explains.
    void exportReseatedBeforeItsRenames()
    {
        QVERIFY(bind(m_backing.path(), stickHost()));
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << m_env->dataPath(QStringLiteral("Patients/Rex/S1/clip_%1.mp4").arg(i));
            QVERIFY(writeFile(host(files.last()), noise(400000, 10 + i)));
        }
        TransferFiles worker(files, ExportTransfer::UsbTransfer, false, PacsServer::ConnectionParams());
        worker.setUsbFolder(kStick);
        QList<int> statuses;
        bool success = false;
        int fileIndex = -1;
        bool reseated = false;
        connect(
            &worker, &TransferFiles::statusUpdate, &worker, [&](int code) { statuses << code; }, Qt::DirectConnection);
        connect(
            &worker, &TransferFiles::successDialog, &worker, [&] { success = true; }, Qt::DirectConnection);
        connect(
            &worker, &TransferFiles::updateFileProgress, &worker,
            [&](int percent) {
                if (percent == 0)
                    ++fileIndex;
                if (!reseated && percent == 100 && fileIndex == files.size() - 1)
                    reseated = reseat(m_backing.path(), stickHost());
            },
            Qt::DirectConnection);
        worker.startTransferring();
        QVERIFY(reseated);
        QVERIFY(!success);
        QCOMPARE(statuses, QList<int>{ExportTransfer::UsbTransferFailed});
        for (const QString &name : entriesBelow(m_backing.path(), QDir::Files | QDir::Hidden))
            QVERIFY2(QFileInfo(name).fileName().startsWith(QLatin1Char('.')) || name == StickNameRecord::fileName(),
                qPrintable(name));
    }

    // Re-seated after the first file of a backup: the run fails and the
    // stick keeps no half backup under the backup's name.
    void backupReseatedDuringTheCopy()
    {
        QVERIFY(bind(m_backing.path(), stickHost()));
        for (int i = 0; i < 4; ++i)
            QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/mtd/f%1.bin").arg(i)), noise(200000, 20 + i)));
        BackupRestoreThread thread;
        bool reseated = false;
        connect(
            &thread, &BackupRestoreThread::progress, &thread,
            [&](int percent) {
                if (!reseated && percent > 0 && percent < 100)
                    reseated = reseat(m_backing.path(), stickHost());
            },
            Qt::DirectConnection);
        thread.setData(host(QStringLiteral("/tmp/backup")), stickHost() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kBackupGuardMs));
        QVERIFY(reseated);
        QString message;
        QVERIFY(!thread.exitSuccessful(message));
        QVERIFY(!QFileInfo::exists(m_backing.path() + QStringLiteral("/quendal.backup")));
    }

    // A stick too small for the new backup even without the previous one,
    // by its size or by the blocks its many small files take (raw they
    // would fit): refused before anything is touched, the previous backup
    // whole.
    void backupThatCannotFitTouchesNothing_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("size");
        QTest::newRow("larger than the stick") << 2 << 750000;
        // 30 KB of data, 1.2 MB in 4 KiB blocks.
        QTest::newRow("many small files") << 300 << 100;
    }
    void backupThatCannotFitTouchesNothing()
    {
        QFETCH(int, files);
        QFETCH(int, size);
        QVERIFY(::mount("tmpfs", QFile::encodeName(stickHost()).constData(), "tmpfs", 0, "size=1m") == 0);
        const QByteArray previous = noise(600000, 30);
        QVERIFY(writeFile(stickHost() + QStringLiteral("/quendal.backup/mtd/old.bin"), previous));
        for (int i = 0; i < files; ++i)
            QVERIFY(writeFile(
                host(QStringLiteral("/tmp/backup/mmc/d%1/f%2.bin").arg(i % 3).arg(i)), noise(size, 31 + quint32(i))));
        BackupRestoreThread thread;
        thread.setData(host(QStringLiteral("/tmp/backup")), stickHost() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kBackupGuardMs));
        QString message;
        QVERIFY(!thread.exitSuccessful(message));
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::TargetFull));
        QCOMPARE(message, QStringLiteral("Backup/Restore files failed. Destination device ran out of space."));
        QCOMPARE(entriesBelow(stickHost(), QDir::AllEntries | QDir::Hidden),
            (QStringList{QStringLiteral("quendal.backup"), QStringLiteral("quendal.backup/mtd"),
                QStringLiteral("quendal.backup/mtd/old.bin")}));
        QCOMPARE(readFile(stickHost() + QStringLiteral("/quendal.backup/mtd/old.bin")), previous);
    }

    // A stick that takes no writes: the run fails with a message that says
    // so, and never that the previous backup went; it is whole.
    void readOnlyStickKeepsThePreviousBackup_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("room for both") << 100000;
        QTest::newRow("room for one") << 500000;
    }
    void readOnlyStickKeepsThePreviousBackup()
    {
        QFETCH(int, size);
        QVERIFY(::mount("tmpfs", QFile::encodeName(stickHost()).constData(), "tmpfs", 0, "size=1m") == 0);
        const QByteArray previous = noise(600000, 50);
        QVERIFY(writeFile(stickHost() + QStringLiteral("/quendal.backup/mtd/old.bin"), previous));
        QVERIFY(::mount(nullptr, QFile::encodeName(stickHost()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m")
            == 0);
        QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/mtd/a.bin")), noise(size, 51)));
        BackupRestoreThread thread;
        thread.setData(host(QStringLiteral("/tmp/backup")), stickHost() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kBackupGuardMs));
        QString message;
        QVERIFY(!thread.exitSuccessful(message));
        QCOMPARE(message,
            QStringLiteral("Backup/Restore files failed. The USB stick cannot be written: it is read-only or damaged. "
                           "Check it on a PC."));
        QCOMPARE(readFile(stickHost() + QStringLiteral("/quendal.backup/mtd/old.bin")), previous);
    }

    // An export onto a stick that takes no writes: the run fails with the
    // status that says so, and changes nothing.
    void anExportOntoAReadOnlyStickSaysSo()
    {
        QVERIFY(::mount("tmpfs", QFile::encodeName(stickHost()).constData(), "tmpfs", 0, "size=1m") == 0);
        const QByteArray older = noise(2000, 60);
        QVERIFY(writeFile(stickHost() + QStringLiteral("/Patients/Rex/S1/a.jpg"), older));
        QVERIFY(::mount(nullptr, QFile::encodeName(stickHost()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m")
            == 0);
        const QString file = m_env->dataPath(QStringLiteral("Patients/Rex/S1/a.jpg"));
        QVERIFY(writeFile(host(file), noise(3000, 61)));
        TransferFiles worker({file}, ExportTransfer::UsbTransfer, false, PacsServer::ConnectionParams());
        worker.setUsbFolder(kStick);
        QList<int> statuses;
        connect(
            &worker, &TransferFiles::statusUpdate, &worker, [&](int code) { statuses << code; }, Qt::DirectConnection);
        worker.startTransferring();
        QCOMPARE(statuses, QList<int>{ExportTransfer::UsbReadOnly});
        QCOMPARE(readFile(stickHost() + QStringLiteral("/Patients/Rex/S1/a.jpg")), older);
    }

    // A stick the kernel turns read-only when it meets damage: the step
    // that meets it hears "I/O error", and the stick takes no writes from
    // then on. The run looks at the stick and says that it cannot be
    // written, not that some write failed.
    void aStepThatMeetsDamageOnAStickTurnedReadOnlySaysSo_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::newRow("export") << false;
        QTest::newRow("backup") << true;
    }
    void aStepThatMeetsDamageOnAStickTurnedReadOnlySaysSo()
    {
        QFETCH(bool, backup);
        static QByteArray s_stick;
        s_stick = QFile::encodeName(stickHost());
        QVERIFY(::mount("tmpfs", s_stick.constData(), "tmpfs", 0, "size=4m") == 0);
        // At the flush before the names change, with every copy closed.
        FileFaults::setHook([](FileFaults::Step step, int, const char *) {
            if (step != FileFaults::Step::FlushMedium)
                return 0;
            ::mount(nullptr, s_stick.constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=4m");
            return EIO;
        });
        if (backup) {
            QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/mtd/a.bin")), noise(100000, 62)));
            BackupRestoreThread thread;
            thread.setData(host(QStringLiteral("/tmp/backup")), stickHost() + QStringLiteral("/quendal.backup/"), true);
            thread.start();
            const bool ended = thread.wait(kBackupGuardMs);
            FileFaults::setHook(nullptr);
            QVERIFY(ended);
            QCOMPARE(thread.errorCode(), int(BackupRestoreThread::ReadOnly));
        } else {
            const QString file = m_env->dataPath(QStringLiteral("Patients/Rex/S1/a.jpg"));
            QVERIFY(writeFile(host(file), noise(3000, 63)));
            TransferFiles worker({file}, ExportTransfer::UsbTransfer, false, PacsServer::ConnectionParams());
            worker.setUsbFolder(kStick);
            QList<int> statuses;
            connect(
                &worker, &TransferFiles::statusUpdate, &worker, [&](int code) { statuses << code; },
                Qt::DirectConnection);
            worker.startTransferring();
            FileFaults::setHook(nullptr);
            QCOMPARE(statuses, QList<int>{ExportTransfer::UsbReadOnly});
        }
    }

    // A stick that holds the new backup only once the previous one is gone:
    // the previous one is set aside under the staging name, and that is on
    // the medium before any file of it goes (a cut then never leaves part
    // of it under the backup's name).
    void thePreviousBackupSetAsideIsOnTheMediumBeforeItGoes()
    {
        static QString s_stickPath;
        s_stickPath = stickHost();
        QVERIFY(::mount("tmpfs", QFile::encodeName(stickHost()).constData(), "tmpfs", 0, "size=1m") == 0);
        QVERIFY(writeFile(stickHost() + QStringLiteral("/quendal.backup/mtd/old.bin"), noise(600000, 64)));
        QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/mtd/a.bin")), noise(500000, 65)));
        BackupRestoreThread thread;
        thread.setData(host(QStringLiteral("/tmp/backup")), stickHost() + QStringLiteral("/quendal.backup/"), true);
        std::optional<FlushRecorder> flushes(std::in_place);
        flushes->setInspect([] {
            const bool target = QFileInfo::exists(s_stickPath + QStringLiteral("/quendal.backup"));
            const bool aside =
                QFileInfo::exists(s_stickPath + QStringLiteral("/quendal.backup.incomplete/mtd/old.bin"));
            return QByteArray(target ? "backup" : "no backup") + (aside ? ", previous aside" : "");
        });
        thread.start();
        const bool ended = thread.wait(kBackupGuardMs);
        const QList<FlushRecorder::Flush> calls = flushes->flushes();
        flushes.reset();
        QVERIFY(ended);
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::NoError));
        QVERIFY(!calls.isEmpty());
        QVERIFY(calls.first().medium);
        QCOMPARE(calls.first().seen, QByteArray("no backup, previous aside"));
    }

    // A stick that holds the new backup only once the previous one is gone:
    // the previous one goes first, and a run that then fails says that the
    // stick holds no backup now.
    void failureAfterThePreviousBackupWentSaysSo()
    {
        QVERIFY(::mount("tmpfs", QFile::encodeName(stickHost()).constData(), "tmpfs", 0, "size=1m") == 0);
        QVERIFY(writeFile(stickHost() + QStringLiteral("/quendal.backup/mtd/old.bin"), noise(600000, 40)));
        QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/mtd/a.bin")), noise(300000, 41)));
        QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/mtd/b.bin")), noise(400000, 42)));
        // A file larger than the process may write: the copy fails after the
        // previous backup went.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = 350000;
        BackupRestoreThread thread;
        thread.setData(host(QStringLiteral("/tmp/backup")), stickHost() + QStringLiteral("/quendal.backup/"), true);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        thread.start();
        const bool ended = thread.wait(kBackupGuardMs);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(ended);
        QString message;
        QVERIFY(!thread.exitSuccessful(message));
        QVERIFY2(message.contains(QLatin1String("no backup")), qPrintable(message));
        QVERIFY(!QFileInfo::exists(stickHost() + QStringLiteral("/quendal.backup/mtd/old.bin")));
    }
};

int main(int argc, char **argv)
{
    // Before any thread: the namespace is the whole process's.
    s_isolated = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    TestStickMounts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stickmounts.moc"
