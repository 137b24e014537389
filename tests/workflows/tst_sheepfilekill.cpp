// The session file stays whole when its writer dies at any moment: a reader
// finds the old content or the new, never a part of either. The writer is
// killed before each step of its first writes in turn (KilledWriter.h): the
// states a crash can leave under the file's name are the states between
// those steps.

#include "KilledWriter.h"
#include "SheepSessionFile.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace F = SheepSessionFile;

namespace {
// Whether bytes are exactly a file the writer composes: its counts read back
// and composed again give the same bytes.
bool whole(const QByteArray &bytes, int *total)
{
    const F::Preview preview = F::readPreview(bytes);
    if (!preview.valid || preview.values.size() != F::kColumnCount)
        return false;
    F::Counts counts;
    for (int i = 0; i < F::kCounterCount; ++i)
        counts.counters[i] = preview.values.at(i).toInt();
    counts.lambs = preview.values.at(11).toInt();
    counts.total = preview.values.at(12).toInt();
    *total = counts.total;
    return F::compose(QStringLiteral("Clinic"), QStringLiteral("2019Mar05_14.30"), QStringLiteral("Session"), counts)
        == bytes;
}
} // namespace

class TestSheepFileKill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWriterLeavesAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sheep.csv"));
        F::Counts none;
        QVERIFY(F::write(path, F::compose("Clinic", "2019Mar05_14.30", "Session", none)));
        // The first writes of a run: the first replaces the file a run
        // before left (and removes the temporary it left), the others the
        // run's own. Each is killed before each of its steps in
        // turn, and once before the next write's first.
        constexpr int kWrites = 3;
        QMap<int, QSet<QByteArray>> stepsKilled; // by write, 1 for the first
        int replaced = 0;
        // A temporary is left before every run killed in its first write,
        // so that this write always meets a leftover: a run killed past its
        // rename leaves none, and the write's steps (the leftover's removal,
        // with the steps after it) would then not be the same from one run
        // to the next.
        for (int write = 1; write <= kWrites; ++write) {
            for (int step = 1;; ++step) {
                QVERIFY2(step <= 20, "a write of more steps than any stored file's");
                if (write == 1) {
                    const killedwriter::Kill leftover = killedwriter::leaveATemporary(QStringLiteral(WRITER), path);
                    QVERIFY2(leftover.ok, leftover.output.constData());
                }
                const killedwriter::Kill kill =
                    killedwriter::killBeforeStep(QStringLiteral(WRITER), path, write, step);
                QVERIFY2(kill.ok, kill.output.constData());
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                int total = 0;
                QVERIFY2(whole(bytes, &total), bytes.constData());
                // Each run counts from nothing, one count a write: every
                // write reported done is in the file, and at most the one cut
                // short besides it.
                if (kill.writesDone > 0)
                    QVERIFY2(total == kill.writesDone || total == kill.writesDone + 1,
                        qPrintable(QString::number(total)));
                replaced += total > 0;
                if (kill.writesBegun > write)
                    break;
                stepsKilled[write] << kill.step;
            }
        }
        // Every step of every one of those writes was met, and a temporary
        // a killed run left behind was met by the next run's write.
        const QSet<QByteArray> everyStep{"Create", "Write", "Check", "FlushFile", "Rename", "FlushFolder"};
        for (int write = 1; write <= kWrites; ++write)
            QVERIFY2(stepsKilled.value(write).contains(everyStep),
                qPrintable(QStringLiteral("write %1: %2").arg(write).arg(QString::fromLatin1(stepsKilled.value(write).values().join(' ')))));
        QVERIFY(stepsKilled.value(1).contains("Remove"));
        QVERIFY(replaced > 0);
    }
};

QTEST_GUILESS_MAIN(TestSheepFileKill)
#include "tst_sheepfilekill.moc"
