/*
 * Tests the path from a plugged stick to what the user sees: blkid output becomes named drives,
 * the mount table gives their folders, and a button shows the result and offers the drives for
 * choice. Parsing is checked on fixed texts, the rest against simulated sticks under a temporary
 * device root. Scans run beside the test, so a test changes the sticks or reports a mount change,
 * waits for the drive list or the signal, and then for the scan to end before it looks at icons
 * and folders. Root, sticks and button are built anew for each test and taken down in reverse
 * order.
 */
#include "DriveInfo.h"
#include "EnumField.h"
#include "TestDeviceRoot.h"
#include "UsbDrives.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// What the button shows: a green drive, a white symbol, or neither.
enum class Icon { Green, White, Other };

// Judges the icon by its pixels, so that the test needs no knowledge of which file was loaded.
// More than 20 matching pixels decide, which leaves room for stray edge pixels; green is asked
// first, so a green drive with white parts still counts as Green. A button without an icon gives
// an empty image and so Other.
Icon iconOf(const QPushButton *button)
{
    const QImage image = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    int green = 0;
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Mostly transparent pixels are not seen, whatever colour they carry.
            if (c.alpha() < 128)
                continue;
            // Each comparison adds 0 or 1. A pixel of (60, 180, 75) counts as green; pure white
            // fails the red limit here and counts below.
            green += c.green() > 140 && c.red() < 120 && c.blue() < 140;
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    }
    if (green > 20)
        return Icon::Green;
    return white > 20 ? Icon::White : Icon::Other;
}

// Stands in for the mount table: "/dev/sda1" loses its first five characters and gives
// "/media/sda1". "/dev/sdb1" gives an empty folder, so the rows with it also show that a drive
// without a mount stays in the list.
QString fixedMountPoint(const QString &device)
{
    return device == u"/dev/sdb1" ? QString() : QStringLiteral("/media/") + device.mid(5);
}
} // namespace

class TestDrives : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDeviceRoot> m_root;
    // Works inside the folder of m_root, so it must be released before it.
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    // Made by makeButton() without a parent, so cleanup() has to delete it. It stays null in tests
    // that need no button, and deleting null does nothing.
    UsbStatus *m_usb = nullptr;

    // The button and its first scan.
    void makeButton()
    {
        m_usb = UsbStatus::Instance(nullptr);
        // The first scan has to be over before a test goes on, or its report would mix with the
        // changes and counts that the test looks at.
        QTRY_VERIFY(!m_usb->isScanning());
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
        // The button goes first, while the simulated sticks and the root that its scans use still
        // exist.
        delete m_usb;
        m_usb = nullptr;
        m_sticks.reset();
        m_root.reset();
    }

    void iconsAreCompiledIn_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<int>("size");
        for (const char *name : {"usb-48", "usb-disconnected-48", "usb-connected-48", "Bluetooth_Disabled_Icon_48",
                 "Bluetooth_Enabled_Icon_48", "Bluetooth_Paired_Icon_48"})
            QTest::newRow(name) << QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)) << 48;
        for (const char *name : {"fan-alarm-32", "temp-alarm-32", "ltc-alarm-32"})
            QTest::newRow(name) << QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)) << 32;
    }
    void iconsAreCompiledIn()
    {
        QFETCH(QString, resource);
        QFETCH(int, size);
        // A resource that was not built in loads as a null image of size 0 x 0 and so fails the
        // comparison.
        const QImage image(resource);
        QCOMPARE(image.size(), QSize(size, size));
    }

    void blkidLinesBecomeNamedDrives_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("uuids");
        // A name is "USB" followed by the label, or by ":Unnamed" when there is none. Equal names
        // are told apart by a number that starts at 2 with the second drive.
        QTest::newRow("labelled") << QByteArray("/dev/sda1: LABEL=\"KINGSTON\" UUID=\"1234-ABCD\" TYPE=\"vfat\"\n")
                                  << QStringList{"/dev/sda1"} << QStringList{"USBKINGSTON"} << QStringList{"1234-ABCD"};
        QTest::newRow("unlabelled three")
            << QByteArray("/dev/sda1: UUID=\"A\" TYPE=\"vfat\"\n/dev/sdb1: UUID=\"B\" TYPE=\"vfat\"\n"
                          "/dev/sdc1: UUID=\"C\" TYPE=\"vfat\"\n")
            << QStringList{"/dev/sda1", "/dev/sdb1", "/dev/sdc1"}
            << QStringList{"USB:Unnamed", "USB:Unnamed2", "USB:Unnamed3"} << QStringList{"A", "B", "C"};
        // The label ends at its first blank, so "MY STICK" gives "USBMY"; the UUID behind it must
        // still be read whole.
        QTest::newRow("label with a blank is cut")
            << QByteArray("/dev/sda1: LABEL=\"MY STICK\" UUID=\"77\" TYPE=\"vfat\"") << QStringList{"/dev/sda1"}
            << QStringList{"USBMY"} << QStringList{"77"};
        QTest::newRow("same label twice")
            << QByteArray("/dev/sda1: LABEL=\"K\" UUID=\"1\"\n/dev/sdb1: LABEL=\"K\" UUID=\"2\"\n")
            << QStringList{"/dev/sda1", "/dev/sdb1"} << QStringList{"USBK", "USBK2"} << QStringList{"1", "2"};
        // A line counts only if it starts with a device; blank lines and one that has just a UUID
        // give no drive.
        QTest::newRow("lines without a device")
            << QByteArray("\n  \nUUID=\"9\" TYPE=\"vfat\"\n") << QStringList() << QStringList() << QStringList();
        QTest::newRow("nothing") << QByteArray() << QStringList() << QStringList() << QStringList();
    }
    void blkidLinesBecomeNamedDrives()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, devices);
        QFETCH(QStringList, names);
        QFETCH(QStringList, uuids);
        const QList<DriveInfo> drives = DriveInfo::fromBlkid(output, fixedMountPoint);
        QStringList gotDevices, gotNames, gotUuids;
        for (const DriveInfo &drive : drives) {
            gotDevices << drive.device;
            gotNames << drive.name;
            gotUuids << drive.uuid;
            // The folder must come from the function passed in, asked for this drive's own device.
            QCOMPARE(drive.mountPoint, fixedMountPoint(drive.device));
        }
        QCOMPARE(gotDevices, devices);
        QCOMPARE(gotNames, names);
        QCOMPARE(gotUuids, uuids);
    }

    // "/dev/sda1" must not find the line of "/dev/sda10", nor a line that
    // only mentions it elsewhere.
    void mountTableMatchesTheDeviceExactly_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("folder");
        QTest::newRow("sda1") << "/dev/sda1"
                              << "/media/sda1";
        QTest::newRow("sda10") << "/dev/sda10"
                               << "/media/sda10";
        // "/dev/sda" is the start of two devices in the table, yet it has no line of its own and
        // must give an empty folder.
        QTest::newRow("prefix only") << "/dev/sda"
                                     << "";
        QTest::newRow("blank in folder") << "/dev/sdb1"
                                         << "/media/MY STICK";
        QTest::newRow("not mounted") << "/dev/sdc1"
                                     << "";
    }
    void mountTableMatchesTheDeviceExactly()
    {
        QFETCH(QString, device);
        QFETCH(QString, folder);
        // The order matters: the lines of sda10 and tmpfs stand before that of sda1, so a loose
        // search would stop at one of them first. The table writes a blank as the octal code \040,
        // which must come back as a blank. The last line has no folder and gives an empty one.
        const QByteArray table = "/dev/mmcblk0p2 / ext4 rw 0 0\n"
                                 "/dev/sda10 /media/sda10 vfat rw 0 0\n"
                                 "tmpfs /media/dev/sda1 tmpfs rw 0 0\n"
                                 "/dev/sda1 /media/sda1 vfat rw 0 0\n"
                                 "/dev/sdb1 /media/MY\\040STICK vfat rw 0 0\n"
                                 "/dev/sdc1\n";
        QCOMPARE(mountPointIn(table, device), folder);
        // The same table is now read from the file, to cover the lookup as well as the parsing.
        QVERIFY(m_root->writeFile(QStringLiteral("/etc/mtab"), table));
        QCOMPARE(mountPoint(device), folder);
    }

    // Follows two sticks in and out again. The waits get 60 seconds in place of the usual five, as
    // each has to cover a mount change being noticed and a whole scan.
    void stickPluggedAndUnpluggedTurnsTheButtonGreenAndWhite()
    {
        makeButton();
        QCOMPARE(iconOf(m_usb), Icon::White);
        QVERIFY(m_usb->drives().isEmpty());
        QCOMPARE(UsbStatus::usbDir(QString()), QString());
        QSignalSpy changed(m_usb, &UsbStatus::drivesChanged);

        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1234-ABCD")));
        QTRY_COMPARE_WITH_TIMEOUT(m_usb->drives().size(), 1, 60000);
        // The list can be right while another scan is still owed, so the test also waits for the
        // scanning to end before it reads the icon.
        QTRY_VERIFY(!m_usb->isScanning());
        QCOMPARE(m_usb->drives().at(0).mountPoint, QStringLiteral("/media/sda1"));
        QCOMPARE(iconOf(m_usb), Icon::Green);
        QCOMPARE(UsbStatus::usbDir(QString()), QStringLiteral("/media/sda1"));
        // A bracketed number behind the name is ignored when the drive is looked up; an unknown
        // name gives an empty folder and not the default drive.
        QCOMPARE(UsbStatus::usbDir(QStringLiteral("USBKINGSTON[1]")), QStringLiteral("/media/sda1"));
        QCOMPARE(UsbStatus::usbDir(QStringLiteral("USBOTHER")), QString());
        QVERIFY(changed.size() >= 1);
        // Each scan must ask blkid for FAT file systems only.
        for (const QStringList &call : m_sticks->blkidCalls())
            QCOMPARE(call, (QStringList{"-t", "TYPE=vfat"}));

        // The default drive is the last one listed.
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QString(), QStringLiteral("9")));
        QTRY_COMPARE_WITH_TIMEOUT(m_usb->drives().size(), 2, 60000);
        QTRY_VERIFY(!m_usb->isScanning());
        QCOMPARE(UsbStatus::usbDir(QString()), QStringLiteral("/media/sdb1"));
        QCOMPARE(UsbStatus::usbDir(QStringLiteral("USB:Unnamed")), QStringLiteral("/media/sdb1"));
        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sdb1")));

        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sda1")));
        QTRY_VERIFY_WITH_TIMEOUT(m_usb->drives().isEmpty(), 60000);
        QTRY_VERIFY(!m_usb->isScanning());
        QCOMPARE(iconOf(m_usb), Icon::White);
        QCOMPARE(UsbStatus::usbDir(QString()), QString());
    }

    // With a service running already (the main window's), the button is a
    // view of it and runs none of its own; at the end the service may go
    // first, and the button then shows no drive.
    void buttonShowsTheRunningService()
    {
        // The service has to exist before the button is made, because the button then uses it and
        // creates none as its child.
        auto service = std::make_unique<UsbDrives>();
        QTRY_VERIFY(!service->isScanning());
        makeButton();
        QVERIFY(m_usb->findChildren<UsbDrives *>().isEmpty());
        QSignalSpy changed(m_usb, &UsbStatus::drivesChanged);

        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1")));
        QTRY_COMPARE_WITH_TIMEOUT(service->drives().size(), 1, 60000);
        QTRY_VERIFY(!service->isScanning());
        QCOMPARE(m_usb->drives().size(), 1);
        QCOMPARE(iconOf(m_usb), Icon::Green);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(UsbStatus::usbDir(QString()), QStringLiteral("/media/sda1"));

        // The stick is still plugged in here. The list is empty only because the service is gone,
        // and the calls below must cope with that.
        service.reset();
        QVERIFY(m_usb->drives().isEmpty());
        QVERIFY(!m_usb->isScanning());
        m_usb->mountChanged();
        QCOMPARE(UsbStatus::usbDir(QString()), QString());
    }

    void stickThatIsNotMountedStaysWhiteAndIsNotOffered()
    {
        makeButton();
        // The empty last value leaves the stick without a mount folder: blkid lists it, the mount
        // table does not.
        QVERIFY(m_sticks->plug({QStringLiteral("/dev/sda1"), QStringLiteral("K"), QStringLiteral("1"), QString()}));
        QTRY_COMPARE_WITH_TIMEOUT(m_usb->drives().size(), 1, 60000);
        QTRY_VERIFY(!m_usb->isScanning());
        QCOMPARE(m_usb->drives().at(0).mountPoint, QString());
        QCOMPARE(iconOf(m_usb), Icon::White);
        // Without a field there are no buttons to set, but the names on offer are still returned;
        // here there are none. A lookup by name must not find the drive either.
        QVERIFY(UsbStatus::setupDriveButtons(nullptr, false).isEmpty());
        QCOMPARE(UsbStatus::usbDir(QStringLiteral("USBK")), QString());
    }

    // Without a mount table to wait on, the watcher ends at once; the first
    // scan still runs.
    void noMountTableToWatch()
    {
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("K"), QStringLiteral("1")));
        // The file has to go before the button is made, since watching starts with it. The stick
        // was plugged in earlier, so the first scan alone must find it.
        QVERIFY(QFile::remove(m_root->file(QStringLiteral("/proc/self/mounts"))));
        makeButton();
        QCOMPARE(m_usb->drives().size(), 1);
        QCOMPARE(iconOf(m_usb), Icon::Green);
    }

    // Changes while a scan runs lead to exactly one more scan after it.
    void changesDuringAScanGiveOneMoreScan()
    {
        makeButton();
        // Scans are counted from here, as the first one has already called blkid. If that was one
        // call, the test must end at three.
        const qsizetype before = m_sticks->blkidCalls().size();
        QSignalSpy changed(m_usb, &UsbStatus::drivesChanged);
        // The first change starts a scan at once; the two that follow fall into it and are merged
        // into one. Three changes thus give two scans and two signals, even though the drives stay
        // the same.
        m_usb->mountChanged();
        QVERIFY(m_usb->isScanning());
        m_usb->mountChanged();
        m_usb->mountChanged();
        QTRY_COMPARE(changed.size(), 2);
        // No third scan: a scan owed to changes during the last one starts
        // as that one's report goes out, and none is running.
        QTRY_VERIFY(!m_usb->isScanning());
        // Delivers events that are still queued, so that a scan started by one of them would show
        // up in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(!m_usb->isScanning());
        QCOMPARE(changed.size(), 2);
        QCOMPARE(m_sticks->blkidCalls().size(), before + 2);
    }

    void driveButtonsGetTheMountedDrives_data()
    {
        QTest::addColumn<bool>("skipFirst");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<int>("checked");
        // The names fill the four buttons from the left, the rest lose their text and are hidden,
        // and the first drive is checked. With skipFirst the first button keeps its own text and
        // the drives move one to the right, so button 1 is checked.
        QTest::newRow("from the first") << false << QStringList{"USBKINGSTON", "USB:Unnamed", "", ""}
                                        << QList<bool>{true, true, false, false} << 0;
        QTest::newRow("after the first") << true << QStringList{"Internal", "USBKINGSTON", "USB:Unnamed", ""}
                                         << QList<bool>{true, true, true, false} << 1;
    }
    void driveButtonsGetTheMountedDrives()
    {
        QFETCH(bool, skipFirst);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, shown);
        QFETCH(int, checked);
        makeButton();
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1")));
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QString(), QStringLiteral("2")));
        // This stick has no folder. It counts among the three drives but must not get a button.
        QVERIFY(m_sticks->plug({QStringLiteral("/dev/sdc1"), QStringLiteral("LOOSE"), QStringLiteral("3"), QString()}));
        QTRY_COMPARE_WITH_TIMEOUT(m_usb->drives().size(), 3, 60000);
        QTRY_VERIFY(!m_usb->isScanning());

        QWidget window;
        EnumField field(Cfg_Settings::INVALID, QStringLiteral("Drive"),
            {QStringLiteral("Internal"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        window.setLayout(field.fieldLayout());
        const QStringList names = UsbStatus::setupDriveButtons(&field, skipFirst);
        QCOMPARE(names, (QStringList{"USBKINGSTON", "USB:Unnamed"}));
        const QList<QAbstractButton *> buttons = field.buttonGroup()->buttons();
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons.at(i)->text(), texts.at(i));
            // The window is never shown, so isVisible() would be false for each button; isHidden()
            // tells which ones were hidden on purpose.
            QCOMPARE(!buttons.at(i)->isHidden(), shown.at(i));
        }
        QCOMPARE(field.buttonGroup()->checkedButton(), buttons.at(checked));
    }
};

// The button, its pixmaps and the field are widget classes and need a QApplication, which this
// main() creates before the tests run.
QTEST_MAIN(TestDrives)
#include "tst_drives.moc"
