#include "StdoutCapture.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"
#include "UsbDrives.h"
#include "UsbStickSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Stick = sim::UsbStickSim::Stick;
Q_DECLARE_METATYPE(Stick)

class TestUsbDrives : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDeviceRoot> m_root;
    std::unique_ptr<sim::UsbStickSim> m_sticks;

    // A model whose first scan has ended.
    static std::unique_ptr<UsbDrives> scannedModel()
    {
        auto drives = std::make_unique<UsbDrives>();
        if (!QTest::qWaitFor([&drives] { return !drives->isScanning(); }))
            return nullptr;
        return drives;
    }

    static QStringList devicesOf(const UsbDrives &drives)
    {
        QStringList devices;
        for (const DriveInfo &drive : drives.drives())
            devices << drive.device;
        return devices;
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        m_sticks = std::make_unique<sim::UsbStickSim>(m_root->path());
        QVERIFY(m_sticks->install());
    }
    void cleanup()
    {
        m_sticks.reset();
        m_root.reset();
    }

    void storageFoldersAreFixed()
    {
        QCOMPARE(UsbDrives::internalDir(), QStringLiteral("/home/root/veltrin_data"));
        QCOMPARE(UsbDrives::rootDir(), UsbDrives::internalDir());
    }

    // The first service made is the process's one, which dialogs ask through
    // the static helpers; once it goes they answer "no drive".
    void firstServiceIsTheProcesssOneUntilItGoes()
    {
        QCOMPARE(UsbDrives::instance(), nullptr);
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1")));
        std::unique_ptr<UsbDrives> first = scannedModel();
        QVERIFY(first);
        const std::unique_ptr<UsbDrives> second = scannedModel();
        QVERIFY(second);
        QCOMPARE(UsbDrives::instance(), first.get());
        QCOMPARE(UsbDrives::currentUsbDir(QString()), QStringLiteral("/media/sda1"));
        QCOMPARE(UsbDrives::currentUsbDir(QStringLiteral("USBKINGSTON[1]")), QStringLiteral("/media/sda1"));
        QCOMPARE(UsbDrives::currentDriveNames(), QStringList{"USBKINGSTON"});

        first.reset();
        QCOMPARE(UsbDrives::instance(), nullptr);
        QCOMPARE(UsbDrives::currentUsbDir(QString()), QString());
        QVERIFY(UsbDrives::currentDriveNames().isEmpty());
    }

    // A stick plugged in and pulled out again reaches the model through the
    // mount-table watch alone, each time with drivesChanged().
    void plugAndUnplugAreFollowed()
    {
        const std::unique_ptr<UsbDrives> drives = scannedModel();
        QVERIFY(drives);
        QVERIFY(drives->drives().isEmpty());
        QVERIFY(!drives->anyMounted());
        QCOMPARE(drives->usbDir(QString()), QString());
        QSignalSpy changed(drives.get(), &UsbDrives::drivesChanged);

        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1234-ABCD")));
        QTRY_COMPARE(devicesOf(*drives), QStringList{"/dev/sda1"});
        QTRY_VERIFY(!drives->isScanning());
        QVERIFY(changed.size() >= 1);
        const DriveInfo stick = drives->drives().constFirst();
        QCOMPARE(stick.name, QStringLiteral("USBKINGSTON"));
        QCOMPARE(stick.uuid, QStringLiteral("1234-ABCD"));
        QCOMPARE(stick.mountPoint, QStringLiteral("/media/sda1"));
        QVERIFY(drives->anyMounted());
        QCOMPARE(drives->usbDir(QString()), QStringLiteral("/media/sda1"));
        for (const QStringList &call : m_sticks->blkidCalls())
            QCOMPARE(call, (QStringList{"-t", "TYPE=vfat"}));

        changed.clear();
        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sda1")));
        QTRY_VERIFY_WITH_TIMEOUT(drives->drives().isEmpty(), 60000);
        QTRY_VERIFY(!drives->isScanning());
        QVERIFY(changed.size() >= 1);
        QVERIFY(!drives->anyMounted());
        QCOMPARE(drives->usbDir(QString()), QString());
    }

    // The kernel's table is always there on the unit; a device root may get
    // its table only after the service started (a simulator started later).
    // The watch waits for it instead of giving up, and follows it from then
    // on.
    void aMountTableThatComesLaterIsWatched()
    {
        QVERIFY(QFile::remove(m_root->file(QStringLiteral("/proc/self/mounts"))));
        const std::unique_ptr<UsbDrives> drives = scannedModel();
        QVERIFY(drives);
        QVERIFY(drives->drives().isEmpty());
        QSignalSpy changed(drives.get(), &UsbDrives::drivesChanged);

        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1234-ABCD")));
        // Only a guard against a watch that never comes.
        QTRY_COMPARE_WITH_TIMEOUT(devicesOf(*drives), QStringList{"/dev/sda1"}, 60000);
        QCOMPARE(drives->usbDir(QString()), QStringLiteral("/media/sda1"));
        QVERIFY(changed.size() >= 1);

        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sda1")));
        QTRY_VERIFY_WITH_TIMEOUT(drives->drives().isEmpty(), 60000);
    }

    void drivesAreFoundByName_data()
    {
        QTest::addColumn<QList<Stick>>("sticks");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        const Stick kingston{"/dev/sda1", "KINGSTON", "1", "/media/sda1"};
        const Stick unnamed{"/dev/sdb1", "", "2", "/media/sdb1"};
        const Stick loose{"/dev/sdc1", "LOOSE", "3", ""};
        QTest::newRow("default is the last listed") << QList{kingston, unnamed} << ""
                                                    << "/media/sdb1";
        QTest::newRow("default not mounted") << QList{kingston, loose} << ""
                                             << "";
        QTest::newRow("no stick, no default") << QList<Stick>{} << ""
                                              << "";
        QTest::newRow("by label") << QList{kingston, unnamed} << "USBKINGSTON"
                                  << "/media/sda1";
        QTest::newRow("marker ignored") << QList{kingston, unnamed} << "USBKINGSTON[1]"
                                        << "/media/sda1";
        QTest::newRow("unlabelled") << QList{kingston, unnamed} << "USB:Unnamed"
                                    << "/media/sdb1";
        QTest::newRow("unknown name") << QList{kingston} << "USBOTHER"
                                      << "";
        QTest::newRow("named but not mounted") << QList{kingston, loose} << "USBLOOSE"
                                               << "";
    }
    void drivesAreFoundByName()
    {
        QFETCH(QList<Stick>, sticks);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        for (const Stick &stick : sticks)
            QVERIFY(m_sticks->plug(stick));
        const std::unique_ptr<UsbDrives> drives = scannedModel();
        QVERIFY(drives);
        QCOMPARE(drives->drives().size(), sticks.size());
        QCOMPARE(drives->usbDir(name), folder);
    }

    // Only mounted drives are offered, in the order listed.
    void mountedDrivesAreOffered()
    {
        QVERIFY(m_sticks->plug({"/dev/sda1", "KINGSTON", "1", "/media/sda1"}));
        QVERIFY(m_sticks->plug({"/dev/sdb1", "LOOSE", "2", ""}));
        QVERIFY(m_sticks->plug({"/dev/sdc1", "", "3", "/media/sdc1"}));
        const std::unique_ptr<UsbDrives> drives = scannedModel();
        QVERIFY(drives);
        QCOMPARE(drives->drives().size(), 3);
        QCOMPARE(drives->mountedDriveNames(), (QStringList{"USBKINGSTON", "USB:Unnamed"}));
    }

    // Without the blkid tool no drive can be listed; the scan still ends.
    void withoutBlkidNoDriveIsListed()
    {
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("K"), QStringLiteral("1")));
        QVERIFY(QFile::remove(m_root->file(QLatin1String(sim::UsbStickSim::kBlkid))));
        const std::unique_ptr<UsbDrives> drives = scannedModel();
        QVERIFY(drives);
        QVERIFY(drives->drives().isEmpty());
        QCOMPARE(drives->usbDir(QString()), QString());
    }

    // A scan that could not run (blkid ended with a failure, or could not
    // start because its file was held open for writing) lists no drive and
    // is tried again after a pause, which the log says: a stick plugged
    // before it is seen without being plugged again.
    void aScanThatCouldNotRunIsTriedAgain_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("blkid fails once") << false << QByteArray("blkid ended with status 4");
        QTest::newRow("blkid cannot start") << true << QByteArray("blkid could not start");
    }
    void aScanThatCouldNotRunIsTriedAgain()
    {
        QFETCH(bool, busy);
        QFETCH(QByteArray, why);
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("K"), QStringLiteral("1")));
        const QString blkid = m_root->file(QLatin1String(sim::UsbStickSim::kBlkid));
        QFile held(blkid);
        if (busy) {
            QVERIFY(held.open(QIODevice::ReadWrite));
        } else {
            // The stick's answer from the second run on.
            QVERIFY(QFile::rename(blkid, blkid + QStringLiteral(".real")));
            QVERIFY(sim::StubTool::writeScript(blkid,
                "#!/bin/sh\n"
                "if [ ! -e \"$0.failed\" ]; then : > \"$0.failed\"; exit 4; fi\n"
                "exec \"$0.real\" \"$@\"\n"));
        }
        // The log is read before anything is checked: a failed check writes
        // to standard output too.
        StdoutCapture capture;
        const std::unique_ptr<UsbDrives> drives = scannedModel();
        const bool firstFound = drives && !drives->drives().isEmpty();
        held.close();
        const bool seen =
            drives && QTest::qWaitFor([&] { return devicesOf(*drives) == QStringList{"/dev/sda1"}; }, 60000);
        const QByteArray log = capture.text();
        QVERIFY(drives);
        QVERIFY(!firstFound);
        QVERIFY2(seen, log.constData());
        QCOMPARE(drives->usbDir(QString()), QStringLiteral("/media/sda1"));
        QVERIFY2(log.contains("drive scan failed: " + why + "; trying again in 1000 ms (try 2 of 6)"), log.constData());
    }

    // A model dropped in the middle of its first scan ends its watch and its
    // scan without waiting for either.
    void droppedWhileScanning()
    {
        QElapsedTimer timer;
        timer.start();
        auto drives = std::make_unique<UsbDrives>();
        QVERIFY(drives->isScanning());
        drives.reset();
        QVERIFY(timer.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(TestUsbDrives)
#include "tst_usbdrives.moc"
