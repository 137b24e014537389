// The results file stays whole when its writer dies at any moment: a reader
// finds the rows before a write or after it, never a part of one. The writer
// is killed inside its writes, at points it reports.

#include "KilledWriter.h"
#include "ReproResultsFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace F = ReproResultsFile;

namespace {
// Whether bytes are the header and rows 0 to n-1 exactly as the writer
// makes them; n is returned through rows.
bool whole(const QByteArray &bytes, qsizetype *rows)
{
    QByteArray expected = F::header(
        QStringLiteral("Clinic"), QStringLiteral("2019Mar05_14.30"), QStringLiteral("Herd, north"));
    for (qsizetype n = 0; expected.size() < bytes.size(); ++n) {
        expected += F::row({QStringLiteral("10:00:00"), QString::number(n), QStringLiteral("tag \"2\""),
            QStringLiteral("Group 1"), QString::number(n), QStringLiteral("1"),
            QStringLiteral("%1_Group 1_0.jpg").arg(n)});
        *rows = n + 1;
    }
    return expected == bytes;
}
} // namespace

class TestReproFileKill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWriterLeavesAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Herd.csv"));
        QRandomGenerator random(20190305);
        qsizetype before = 0;
        int insideWrites = 0;
        for (int run = 0; run < 250; ++run) {
            // Killed inside its first, second or third row's write, at a
            // point that varies within the write.
            const killedwriter::Kill kill =
                killedwriter::killDuringWrite(QStringLiteral(WRITER), {path}, 1 + run % 3, random, 200);
            QVERIFY2(kill.ok, kill.output.constData());
            insideWrites += kill.duringWrite;
            QFile file(path);
            if (!file.exists()) {
                QVERIFY(before == 0 && kill.writesDone == 0);
                continue;
            }
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            qsizetype rows = 0;
            QVERIFY2(whole(bytes, &rows), bytes.right(300).constData());
            // No row is ever lost once written: every row a write reported
            // done is there, and at most the one cut short besides them.
            QVERIFY2(rows == before + kill.writesDone || rows == before + kill.writesDone + 1,
                qPrintable(QStringLiteral("%1 rows after %2").arg(rows).arg(before)));
            before = rows;
        }
        // The kills hit the writes themselves, not only the gaps between
        // them, and rows were added.
        QVERIFY2(insideWrites > 0, qPrintable(QString::number(insideWrites)));
        QVERIFY(before > 0);
        qInfo("%d of 250 kills landed inside a write; %lld rows", insideWrites, qlonglong(before));
    }
};

QTEST_GUILESS_MAIN(TestReproFileKill)
#include "tst_reprofilekill.moc"
