// The session file stays whole when its writer dies at any moment: a reader
// finds the old content or the new, never a part of either. The writer is
// killed inside its writes, at points it reports.

#include "KilledWriter.h"
#include "SheepSessionFile.h"

#include <QFile>
#include <QRandomGenerator>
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
        QRandomGenerator random(20190305);
        int insideWrites = 0;
        int replaced = 0;
        for (int run = 0; run < 300; ++run) {
            // Killed inside its first, second or third write, at a point that
            // varies within the write.
            const killedwriter::Kill kill =
                killedwriter::killDuringWrite(QStringLiteral(WRITER), {path}, 1 + run % 3, random, 200);
            QVERIFY2(kill.ok, kill.output.constData());
            insideWrites += kill.duringWrite;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            int total = 0;
            QVERIFY2(whole(bytes, &total), bytes.constData());
            // Each run counts from nothing, one count a write: every write
            // reported done is in the file, and at most the one cut short
            // besides it.
            if (kill.writesDone > 0)
                QVERIFY2(total == kill.writesDone || total == kill.writesDone + 1, qPrintable(QString::number(total)));
            replaced += total > 0;
        }
        // The kills hit the writes themselves, and writes got as far as
        // replacing the file.
        QVERIFY2(insideWrites > 0, qPrintable(QString::number(insideWrites)));
        QVERIFY(replaced > 0);
        qInfo("%d of 300 kills landed inside a write; %d left a replaced file", insideWrites, replaced);
    }
};

QTEST_GUILESS_MAIN(TestSheepFileKill)
#include "tst_sheepfilekill.moc"
