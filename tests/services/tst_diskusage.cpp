/*
 * Checks how full the internal store is reported to be, when the user is warned, and how folders
 * for stored files are named and made. Figures read from a text file or the file system give a
 * used percentage; that percentage and the last stored level decide on a message. Slots that work
 * with device paths first construct a TestDeviceRoot, which redirects those paths to its own
 * folder, so it has to exist before the calls.
 */
#include "DeviceRoot.h"
#include "DiskUsage.h"
#include "StdoutCapture.h"
#include "StoredFiles.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {
using Figures = DiskUsage::Figures;
// Rows written as R plus a number hold for whatever size the reserve has.
constexpr quint64 R = DiskUsage::kReservedBlocks;

// By default 10 percent of the file slots are used, less than the block share in the percentage
// rows that rely on it, so there the blocks decide.
Figures store(quint64 blocks, quint64 available, quint64 files = 1000, quint64 filesAvailable = 900)
{
    return Figures{4096, blocks, available, files, filesAvailable};
}
} // namespace

// Lets a QVariant carry the figures, which addColumn() and QFETCH need; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(DiskUsage::Figures)

// The disk-usage rule and the stored-file folders, without any widget or
// control manager.
class DiskUsageTest : public QObject
{
    Q_OBJECT

private slots:
    void usedShareIsTheFullerOfBlocksAboveTheReserveAndFileSlots_data()
    {
        QTest::addColumn<Figures>("figures");
        QTest::addColumn<int>("used");
        QTest::newRow("empty store") << store(R + 1000, R + 1000, 1000, 1000) << 0;
        // The reserve comes off both numbers: 750 of 1000 usable blocks are left, so 25 percent
        // are used.
        QTest::newRow("a quarter used") << store(R + 1000, R + 750) << 25;
        // Blocks are at 10 percent and file slots at 700 / 1000, and the larger share counts.
        QTest::newRow("file slots fuller than blocks") << store(R + 1000, R + 900, 1000, 300) << 70;
        QTest::newRow("no free file slot") << store(R + 1000, R + 900, 1000, 0) << 100;
        QTest::newRow("available at the reserve") << store(R + 1000, R) << 100;
        QTest::newRow("available below the reserve") << store(R + 1000, 10) << 100;
        // A store smaller than the reserve: no wrap-around, no division by 0.
        QTest::newRow("store smaller than the reserve") << store(1000, 900) << 100;
        // With no usable block at all the store counts as full, not as empty.
        QTest::newRow("store exactly the reserve") << store(R, R) << 100;
        QTest::newRow("no file slots at all") << store(R + 1000, R + 1000, 0, 0) << 100;
        QTest::newRow("nothing at all") << Figures{} << 100;
    }
    void usedShareIsTheFullerOfBlocksAboveTheReserveAndFileSlots()
    {
        QFETCH(Figures, figures);
        QFETCH(int, used);
        QCOMPARE(DiskUsage::usedPercent(figures), used);
    }

    void availableBytesAreAboveTheReserve()
    {
        QCOMPARE(DiskUsage::availableBytes(store(R + 1000, R + 10)), quint64(10 * 4096));
        QCOMPARE(DiskUsage::availableBytes(store(R + 1000, R)), quint64(0));
        QCOMPARE(DiskUsage::availableBytes(store(1000, 900)), quint64(0));
        // Ten blocks are free, but without a file slot no new file can be made.
        QCOMPARE(DiskUsage::availableBytes(store(R + 1000, R + 10, 1000, 0)), quint64(0));
        // More than 4 GiB above the reserve does not wrap.
        QCOMPARE(DiskUsage::availableBytes(store(R + 4000000, R + 2000000)), quint64(2000000) * 4096);
    }

    void levelsCountTheThresholdsReached_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("level");
        // The thresholds are 70, 90, 95 and 98, and the level is one more than the number reached:
        // 94 has reached two and gives 3, 95 gives 4.
        const QList<QPair<int, int>> rows{
            {0, 1}, {69, 1}, {70, 2}, {89, 2}, {90, 3}, {94, 3}, {95, 4}, {97, 4}, {98, 5}, {99, 5}, {100, 5}};
        for (const auto &[percent, level] : rows)
            QTest::addRow("%d %%", percent) << percent << level;
    }
    void levelsCountTheThresholdsReached()
    {
        QFETCH(int, percent);
        QFETCH(int, level);
        QCOMPARE(DiskUsage::level(percent), level);
    }

    // A walk of checks, each with the level the one before it stored.
    void warningsFollowTheStoredLevel()
    {
        struct Step {
            int percent;
            int storedAfter;
            const char *tail; // nullptr: no message
        };
        // Level 2 is announced at 70 and not again at 80, while 98 and 100 repeat their message
        // although the level stays 5. The fall to 50 is silent but stores level 1, so that 70
        // warns again. At 100 the text changes, not the level.
        const QList<Step> walk{
            {69, 1, nullptr},
            {70, 2, "\nDisk space may affect maximum recording length."},
            {80, 2, nullptr},
            {91, 3, "\nDisk space is critically low. Please remove some files."},
            {98, 5, "\nDisk space is critically low. Please remove some files."},
            {98, 5, "\nDisk space is critically low. Please remove some files."},
            {50, 1, nullptr},
            {70, 2, "\nDisk space may affect maximum recording length."},
            {100, 5, "\n\nDisk space is not available. File will not be saved!"},
            {100, 5, "\n\nDisk space is not available. File will not be saved!"},
        };
        int stored = 1;
        for (const Step &step : walk) {
            const DiskUsage::Warning w = DiskUsage::warning(step.percent, stored);
            // A warning without a level leaves the stored one as it was.
            if (w.storeLevel)
                stored = *w.storeLevel;
            QCOMPARE(stored, step.storedAfter);
            if (!step.tail) {
                QVERIFY2(w.text.isEmpty(), qPrintable(w.text));
                continue;
            }
            // The number shown is the measured share, not the threshold: the step at 91 reads
            // "above 91 percent".
            QCOMPARE(w.text,
                QStringLiteral("Disk Space Warning\nThe Internal Drive is using above %1 percent of available storage.")
                        .arg(step.percent)
                    + QString::fromLatin1(step.tail));
        }
    }

    void mountTableNamesTheInternalStore_data()
    {
        QTest::addColumn<QByteArray>("mounts");
        QTest::addColumn<bool>("mounted");
        QTest::newRow("store line") << QByteArray("rootfs / rootfs rw 0 0\n/dev/mmcblk0p1 /home/root/veltrin_data "
                                                  "ext4 rw 0 0\n")
                                    << true;
        // The device at the start of the line decides; neither the mount point /x nor the missing
        // newline matters.
        QTest::newRow("last line without newline")
            << QByteArray("rootfs / rootfs rw 0 0\n/dev/mmcblk0p1 /x ext4") << true;
        QTest::newRow("other partition") << QByteArray("/dev/mmcblk0p2 / ext4 rw 0 0\n") << false;
        // Here the device name stands in the second column, so finding it somewhere in the text is
        // not enough.
        QTest::newRow("named mid-line only") << QByteArray("tmpfs /dev/mmcblk0p1 tmpfs rw 0 0\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void mountTableNamesTheInternalStore()
    {
        QFETCH(QByteArray, mounts);
        QFETCH(bool, mounted);
        QCOMPARE(DiskUsage::internalStoreMounted(mounts), mounted);
    }

    void figuresFileGivesAllFiveFigures()
    {
        // Five different values, so that two swapped figures would show.
        const auto f = DiskUsage::parseFigures(
            "block_size 4096\nblocks 2000000\nblocks_available 1500000\nfiles 100\nfiles_available 7\n");
        QVERIFY(f);
        QCOMPARE(f->blockSize, quint64(4096));
        QCOMPARE(f->blocks, quint64(2000000));
        QCOMPARE(f->blocksAvailable, quint64(1500000));
        QCOMPARE(f->files, quint64(100));
        QCOMPARE(f->filesAvailable, quint64(7));
        // A missing line, a negative number or unknown text gives no result instead of partly
        // filled figures.
        QVERIFY(!DiskUsage::parseFigures("block_size 4096\nblocks 2\nfiles 1\nfiles_available 1\n"));
        QVERIFY(!DiskUsage::parseFigures("block_size 4096\nblocks -2\nblocks_available 1\nfiles 1\nfiles_available 1"));
        QVERIFY(!DiskUsage::parseFigures("garbage"));
    }

    void underADeviceRootTheFiguresFileAnswers()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/sim/store-figures"),
            "block_size 512\nblocks 1823974\nblocks_available 1323974\nfiles 10\nfiles_available 10\n"));
        const auto f = DiskUsage::figures(QStringLiteral("/home/root/veltrin_data"));
        QVERIFY(f);
        // 500000 blocks are in use, so 50 percent means that about a million are usable once the
        // reserve is taken off.
        QCOMPARE(DiskUsage::usedPercent(*f), 50);
        QVERIFY(root.writeFile(QStringLiteral("/sim/store-figures"), "blocks 12\n"));
        // An incomplete file gives no figures; the real file system is asked when the file is
        // absent.
        QVERIFY(!DiskUsage::figures(QStringLiteral("/home/root/veltrin_data")));
        // Without the file: the real file system of the folder under the root.
        QVERIFY(QFile::remove(root.file(QStringLiteral("/sim/store-figures"))));
        QVERIFY(DiskUsage::figures(QStringLiteral("/")));
        QVERIFY(!DiskUsage::figures(QStringLiteral("/no/such/folder")));
    }

    void devicePathIsTheInverseOfTheRoot()
    {
        TestDeviceRoot root;
        const QString device = QStringLiteral("/home/root/veltrin_data/Patients/Rex/x.jpg");
        QCOMPARE(DeviceRoot::devicePath(DeviceRoot::path(device)), device);
        QCOMPARE(DeviceRoot::devicePath(root.path()), QStringLiteral("/"));
        // Only a path under the root loses it; one that only shares its
        // first characters keeps them.
        QCOMPARE(DeviceRoot::devicePath(root.path() + QStringLiteral("x/y")), root.path() + QStringLiteral("x/y"));
        QCOMPARE(DeviceRoot::devicePath(QStringLiteral("relative/y")), QStringLiteral("relative/y"));
    }

    void patientFolderNamesStayInsideThePatientsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "Rex"
                               << "Rex";
        // Once the separator is an underscore, the dots before it are part of one plain name.
        QTest::newRow("climbing") << "../x"
                                  << ".._x";
        QTest::newRow("dot") << "."
                             << "_";
        // Without a separator to replace, this name would still mean the parent folder, so all of
        // it is replaced.
        QTest::newRow("dot dot") << ".."
                                 << "_";
        QTest::newRow("slashes") << "a/b/c"
                                 << "a_b_c";
        QTest::newRow("leading dots kept") << "...Rex"
                                           << "...Rex";
        QTest::newRow("apostrophe and blanks") << "O'Brien's cow"
                                               << "O'Brien's cow";
    }
    void patientFolderNamesStayInsideThePatientsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(StoredFiles::patientFolderName(name), folder);
    }

    void makeDirMakesEveryMissingLevelUnderTheRoot()
    {
        TestDeviceRoot root;
        // Takes the device path and makes the missing levels in one call; the root is added
        // inside.
        MakeDir(QDir(QStringLiteral("/home/root/veltrin_data/Patients/Rex/2026Dec12_10.00")));
        QVERIFY(QFileInfo(root.file(QStringLiteral("/home/root/veltrin_data/Patients/Rex/2026Dec12_10.00"))).isDir());
        // A level that is a file cannot be made: logged level by level, the
        // caller hears nothing.
        QVERIFY(root.writeFile(QStringLiteral("/home/root/blocked"), "x"));
        // Starts after the successful call, so the log holds just the failing one.
        StdoutCapture capture;
        MakeDir(QDir(QStringLiteral("/home/root/blocked/a")));
        const QByteArray log = capture.text();
        // The messages name device paths: with the test folder in front, "Creating /home" would
        // not be found.
        QVERIFY2(log.contains("WARNING: Creating /home/root/blocked/a each dir at a time"), log.constData());
        QVERIFY2(log.contains("ERROR: Creating /home/root/blocked was NOT successful"), log.constData());
        QVERIFY2(log.contains("ERROR: Creating /home/root/blocked/a was NOT successful"), log.constData());
    }
};

// Runs with a core application, so no platform plugin or screen is needed.
QTEST_GUILESS_MAIN(DiskUsageTest)
#include "tst_diskusage.moc"
