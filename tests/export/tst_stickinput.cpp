// A USB stick is outside input. Whatever it holds under the names an export
// or a backup run touches (links to the unit's own files and folders at the
// temporaries, the staging folder, the previous backup, the target and the
// folders on the way), every file of the unit stays as it was; a stick folder
// that is no longer a mount is no stick; two files of a run on one name are
// no success.

#include "BackupRestoreThread.h"
#include "ExportFixtures.h"
#include "TransferFiles.h"

#include "FolderListing.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace ExportFixtures;

namespace {
const QString kStick = QStringLiteral("/media/sda1");
const QString kStored = QStringLiteral("Patients/Rex/S1/a.jpg");
// The unit's own files that links on the stick point at.
const QString kUnitFolder = QStringLiteral("/home/root/unit");
const QString kDatabase = QStringLiteral("/home/root/patients.sqlite");
constexpr int kBackupGuardMs = 120000;

struct Outcome {
    QList<int> statuses;
    bool success = false;
};
} // namespace

class TestStickInput : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<sim::UsbStickSim> m_stick;
    QString m_source; // device path of the stored image

    QString host(const QString &device) const { return m_env->hostPath(device); }
    QString stickHost(const QString &relative = QString()) const
    {
        return host(kStick) + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    QStringList unit() const
    {
        return folderSnapshot(host(kUnitFolder)) << QString::fromLatin1(readFile(host(kDatabase)).toHex());
    }

    // A link on the stick at relative, to the unit's folder or database.
    bool plant(const QString &relative, const QString &target)
    {
        QDir().mkpath(QFileInfo(stickHost(relative)).path());
        return QFile::link(host(target), stickHost(relative));
    }

    Outcome exportRun(bool dicom)
    {
        auto worker = std::make_unique<TransferFiles>(
            QStringList{m_source}, ExportTransfer::UsbTransfer, dicom, PacsServer::ConnectionParams());
        worker->setUsbFolder(kStick);
        Outcome outcome;
        QObject::connect(
            worker.get(), &TransferFiles::statusUpdate, worker.get(), [&](int code) { outcome.statuses << code; },
            Qt::DirectConnection);
        QObject::connect(
            worker.get(), &TransferFiles::successDialog, worker.get(), [&] { outcome.success = true; },
            Qt::DirectConnection);
        worker->startTransferring();
        return outcome;
    }

    // A backup of a small source into the stick's "quendal.backup"; true
    // when the run told no error.
    bool backupRun(QString *message = nullptr)
    {
        const QString source = host(QStringLiteral("/tmp/backup"));
        BackupRestoreThread thread;
        thread.setData(source, stickHost(QStringLiteral("quendal.backup/")), true);
        thread.start();
        if (!thread.wait(kBackupGuardMs))
            return false;
        QString text;
        const bool ok = thread.exitSuccessful(text);
        if (message)
            *message = text;
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<Environment>();
        QVERIFY(m_env->ready());
        m_stick = std::make_unique<sim::UsbStickSim>(m_env->root().path());
        QVERIFY(m_stick->install());
    }

    void init()
    {
        m_stick->unplug(QStringLiteral("/dev/sda1"));
        const QFileInfo folder(stickHost());
        if (folder.isSymLink())
            QFile::remove(folder.filePath());
        QDir(stickHost()).removeRecursively();
        QVERIFY(m_stick->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));

        QDir(host(kUnitFolder)).removeRecursively();
        QVERIFY(writeFile(host(kUnitFolder + QStringLiteral("/settings.ini")), "[unit]\nkeep=1\n"));
        QVERIFY(writeFile(host(kUnitFolder + QStringLiteral("/sub/log.txt")), "the unit's own log\n"));
        QVERIFY(writeFile(host(kDatabase), QByteArray(3000, 'D')));
        m_source = m_env->dataPath(kStored);
        QVERIFY(makeJpeg(host(m_source), bellaRecord(), QSize(64, 48)));

        QDir(host(QStringLiteral("/tmp/backup"))).removeRecursively();
        QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/mtd/one.txt")), "one"));
        QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/mmc/two/three.txt")), "three"));
    }

    // A link at a name an export run touches, to a file or folder of the
    // unit. An earlier export made the stick's folders, so they are the
    // unit's own; then a PC put the link in. The unit keeps every file; a
    // link is never followed: one at a temporary's name stays where it is
    // (a temporary takes a name nothing holds), one at the copy's own name
    // is replaced, and one standing for a folder of the unit's is no folder
    // of the unit's any more: the run makes its own beside it.
    void exportNeverFollowsALink_data()
    {
        QTest::addColumn<bool>("dicom");
        QTest::addColumn<QString>("link"); // on the stick
        QTest::addColumn<QString>("target"); // the unit's
        QTest::addColumn<QString>("copy"); // where the run's file goes
        const QString folder = kUnitFolder;
        const QString database = kDatabase;
        const QString jpeg = QStringLiteral("Patients/Rex/S1/a.jpg");
        const QString dcm = QStringLiteral("Patients/Rex/S1/a.dcm");
        QTest::newRow("temporary of the copy") << false << "Patients/Rex/S1/.a.jpg.tmp" << database << jpeg;
        QTest::newRow("temporary of an older copy") << false << "Patients/Rex/S1/.a.jpg.part" << database << jpeg;
        QTest::newRow("final name of the copy") << false << "Patients/Rex/S1/a.jpg" << database << jpeg;
        QTest::newRow("folder of the copy")
            << false << "Patients/Rex/S1" << folder << QStringLiteral("Patients/Rex/S1~2/a.jpg");
        QTest::newRow("patient folder") << false << "Patients/Rex" << folder
                                        << QStringLiteral("Patients/Rex~2/S1/a.jpg");
        QTest::newRow("patients' folder") << false << "Patients" << folder << QStringLiteral("Patients~2/Rex/S1/a.jpg");
        QTest::newRow("temporary of the DICOM file") << true << "Patients/Rex/S1/.a.dcm.tmp" << database << dcm;
        QTest::newRow("final name of the DICOM file") << true << "Patients/Rex/S1/a.dcm" << database << dcm;
        QTest::newRow("folder of the DICOM file")
            << true << "Patients/Rex" << folder << QStringLiteral("Patients/Rex~2/S1/a.dcm");
    }
    void exportNeverFollowsALink()
    {
        QFETCH(bool, dicom);
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, copy);
        QCOMPARE(exportRun(dicom).statuses, QList<int>{ExportTransfer::Complete});
        const QString planted = stickHost(link);
        if (QFileInfo(planted).isDir())
            QVERIFY(QDir(planted).removeRecursively());
        else if (QFileInfo::exists(planted))
            QVERIFY(QFile::remove(planted));
        const QStringList before = unit();
        QVERIFY(plant(link, target));
        const Outcome outcome = exportRun(dicom);
        QCOMPARE(unit(), before);
        QCOMPARE(outcome.statuses, QList<int>{ExportTransfer::Complete});
        QVERIFY(outcome.success);
        const QFileInfo written(stickHost(copy));
        QVERIFY2(!written.isSymLink(), qPrintable(copy));
        QVERIFY2(written.isFile(), qPrintable(copy));
        if (!dicom)
            QCOMPARE(readFile(written.filePath()), readFile(host(m_source)));
        // Never a file of the run left under a temporary name; a link
        // planted there, or standing for a folder, is nothing of the run's,
        // and stays.
        for (const QString &name : entriesBelow(stickHost(), QDir::Files | QDir::Hidden))
            QVERIFY2(!name.endsWith(QLatin1String(".tmp")) || name == link, qPrintable(name));
        if (link != copy)
            QCOMPARE(QFileInfo(planted).symLinkTarget(), host(target));
    }

    // Whatever stands where a temporary of the run would go is nothing the
    // run made: it stays with all it holds, and the temporary takes another
    // name. A PC's ".A.JPG.TMP" is the same name to FAT.
    void whatStandsAtATemporaryNameStays_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::newRow("a folder") << "Patients/Rex/S1/.a.jpg.tmp/notes.txt";
        QTest::newRow("a file") << "Patients/Rex/S1/.a.jpg.tmp";
    }
    void whatStandsAtATemporaryNameStays()
    {
        QFETCH(QString, kept);
        // The unit's own folder, from an earlier export.
        QCOMPARE(exportRun(false).statuses, QList<int>{ExportTransfer::Complete});
        QVERIFY(writeFile(stickHost(kept), "somebody's notes"));
        const Outcome outcome = exportRun(false);
        QCOMPARE(outcome.statuses, QList<int>{ExportTransfer::Complete});
        QCOMPARE(readFile(stickHost(kept)), QByteArray("somebody's notes"));
        QCOMPARE(readFile(stickHost(QStringLiteral("Patients/Rex/S1/a.jpg"))), readFile(host(m_source)));
    }

    // A link at a name the backup touches on the stick: the link goes (never
    // what it points at), the unit keeps every file, and the stick holds the
    // new backup, whole, as a real folder.
    void backupNeverFollowsALink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("staging") << "quendal.backup.incomplete";
        QTest::newRow("previous") << "quendal.backup.previous";
        QTest::newRow("target") << "quendal.backup";
    }
    void backupNeverFollowsALink()
    {
        QFETCH(QString, link);
        const QStringList before = unit();
        QVERIFY(plant(link, kUnitFolder));
        QString message;
        QVERIFY2(backupRun(&message), qPrintable(message));
        QCOMPARE(unit(), before);
        QVERIFY(!QFileInfo(stickHost(QStringLiteral("quendal.backup"))).isSymLink());
        // The backup's own names record beside what it copied.
        QStringList copied = folderSnapshot(stickHost(QStringLiteral("quendal.backup")));
        QCOMPARE(
            copied.removeIf([](const QString &entry) { return entry.startsWith(QLatin1String("quendal-names.txt=")); }),
            1);
        QCOMPARE(copied, folderSnapshot(host(QStringLiteral("/tmp/backup"))));
        QVERIFY(!QFileInfo(stickHost(QStringLiteral("quendal.backup.incomplete"))).exists());
        QVERIFY(!QFileInfo(stickHost(QStringLiteral("quendal.backup.previous"))).exists());
    }

    // The stick gone and its mount folder left behind, empty: a folder of the
    // internal storage, no stick. Neither run writes there or tells success.
    void aFolderThatIsNoMountIsNoStick()
    {
        QVERIFY(m_stick->unplug(QStringLiteral("/dev/sda1")));
        QVERIFY(QDir().mkpath(stickHost()));
        const Outcome outcome = exportRun(false);
        QCOMPARE(outcome.statuses, QList<int>{ExportTransfer::UsbTransferFailed});
        QVERIFY(!outcome.success);
        QString message;
        QVERIFY(!backupRun(&message));
        QCOMPARE(entriesBelow(stickHost(), QDir::AllEntries | QDir::Hidden | QDir::System), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestStickInput)
#include "tst_stickinput.moc"
