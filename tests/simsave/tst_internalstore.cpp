/*
 * Checks that the simulated internal store writes figures and a mount table from which a reader
 * gets the state that was set. Each test installs a store in a root of its own, changes it through
 * the setters where needed, and reads the files back from under that root. The used percentage is
 * worked out here from the raw figures rather than asked of the simulator. install() has to
 * succeed before anything is set or read.
 */
#include "InternalStoreSim.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QTest>

#include <algorithm>

namespace {
// The front end's reading of the figures, in single precision as it does it.
int usedPercent(const QHash<QByteArray, quint64> &figures)
{
    // The reserve is taken off both the free and the total blocks; the comparison with it below
    // keeps the unsigned subtraction from wrapping round when less than that is free.
    const quint64 reserve = 823974;
    const quint64 available = figures.value("blocks_available");
    const float blockShare =
        available <= reserve ? 0.0f : float(available - reserve) / float(figures.value("blocks") - reserve);
    const float fileShare = float(figures.value("files_available")) / float(figures.value("files"));
    // The scarcer of blocks and file slots decides: free shares of 0.75 and 0.95 give 25 percent
    // used.
    const float used = std::clamp(100.0f - 100.0f * std::min(blockShare, fileShare), 0.0f, 100.0f);
    return int(used);
}

QHash<QByteArray, quint64> readFigures(const TestDeviceRoot &root)
{
    QHash<QByteArray, quint64> figures;
    for (const QByteArray &line : root.readFile(QStringLiteral("/sim/store-figures")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The empty piece after a last newline has one field and is skipped.
        if (fields.size() == 2)
            figures.insert(fields[0], fields[1].toULongLong());
    }
    return figures;
}

const QByteArray kStoreLine = "/dev/mmcblk0p1 /home/root/veltrin_data ext4 rw,relatime 0 0\n";
} // namespace

class TestInternalStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installMakesAHealthyMountedStore()
    {
        TestDeviceRoot root;
        sim::InternalStoreSim store(root.path());
        QVERIFY(store.install());
        QVERIFY(QDir(root.file(QStringLiteral("/home/root/veltrin_data"))).exists());
        const QByteArray mounts = root.readFile(QStringLiteral("/proc/mounts"));
        QVERIFY(mounts.contains(kStoreLine));
        QVERIFY(mounts.startsWith("/dev/mmcblk0p2 / "));
        const auto figures = readFigures(root);
        QCOMPARE(figures.keys().size(), 5);
        for (const char *key : {"block_size", "blocks", "blocks_available", "files", "files_available"})
            QVERIFY2(figures.value(key) > 0, key);
        QCOMPARE(usedPercent(figures), 10);
    }

    void everyUsedPercentReadsBackExactly()
    {
        TestDeviceRoot root;
        sim::InternalStoreSim store(root.path());
        QVERIFY(store.install());
        for (int percent = 0; percent <= 100; ++percent) {
            QVERIFY(store.setUsedPercent(percent));
            // usedPercent() cuts off the fraction, so figures that came out a hair under the
            // wanted percentage would read back one lower.
            QCOMPARE(usedPercent(readFigures(root)), percent);
        }
        QVERIFY(!store.setUsedPercent(101));
        QVERIFY(!store.setUsedPercent(-1));
    }

    void noFreeFileSlotIsFull()
    {
        TestDeviceRoot root;
        sim::InternalStoreSim store(root.path());
        QVERIFY(store.install());
        QVERIFY(store.setNoFreeFileSlot(true));
        // With a file share of 0 the formula gives 100 whatever the blocks say.
        QCOMPARE(readFigures(root).value("files_available"), 0u);
        QCOMPARE(usedPercent(readFigures(root)), 100);
        QVERIFY(store.setNoFreeFileSlot(false));
        QCOMPARE(usedPercent(readFigures(root)), 10);
    }

    void unmountingDropsOnlyTheStoresLine()
    {
        TestDeviceRoot root;
        sim::InternalStoreSim store(root.path());
        QVERIFY(store.install());
        QVERIFY(store.setMounted(false));
        const QByteArray mounts = root.readFile(QStringLiteral("/proc/mounts"));
        QVERIFY(!mounts.contains("mmcblk0p1"));
        QVERIFY(mounts.contains("/dev/mmcblk0p2 / "));
        QVERIFY(store.setMounted(true));
        QVERIFY(root.readFile(QStringLiteral("/proc/mounts")).contains(kStoreLine));
        // The USB sticks' mount table is another file.
        QVERIFY(!QFile::exists(root.file(QStringLiteral("/proc/self/mounts"))));
    }
};

QTEST_GUILESS_MAIN(TestInternalStore)
#include "tst_internalstore.moc"
