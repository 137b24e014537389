// The results file stays whole when its writer dies at any moment: a reader
// finds the rows before a write or after it, never a part of one. The writer
// is killed before each step of its first writes in turn (KilledWriter.h):
// the states a crash can leave under the file's name are the states between
// those steps.

#include "KilledWriter.h"
#include "ReproResultsFile.h"

#include <QFile>
#include <QMap>
#include <QSet>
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
        // The first row writes of a run: the first makes the file (in the
        // first run) or adds to what a run before left, removing the
        // temporary it left; the others add to the run's own. Each
        // is killed before each of its steps in turn, and once before the
        // next write's first.
        constexpr int kWrites = 3;
        QMap<int, QSet<QByteArray>> stepsKilled; // by write, 1 for the first
        qsizetype before = 0;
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
                const bool pastTheWrite = kill.writesBegun > write;
                if (!pastTheWrite)
                    stepsKilled[write] << kill.step;
                QFile file(path);
                if (!file.exists()) {
                    QVERIFY(before == 0 && kill.writesDone == 0);
                    continue;
                }
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                qsizetype rows = 0;
                QVERIFY2(whole(bytes, &rows), bytes.right(300).constData());
                // No row is ever lost once written: every row a write
                // reported done is there, and at most the one cut short
                // besides them.
                QVERIFY2(rows == before + kill.writesDone || rows == before + kill.writesDone + 1,
                    qPrintable(QStringLiteral("%1 rows after %2").arg(rows).arg(before)));
                before = rows;
                if (pastTheWrite)
                    break;
            }
        }
        // Every step of every one of those writes was met, a temporary a
        // killed run left behind was met by the next run's write, and rows
        // were added.
        const QSet<QByteArray> everyStep{"Create", "Write", "Check", "FlushFile", "Rename", "FlushFolder"};
        for (int write = 1; write <= kWrites; ++write)
            QVERIFY2(stepsKilled.value(write).contains(everyStep),
                qPrintable(QStringLiteral("write %1: %2")
                               .arg(write)
                               .arg(QString::fromLatin1(stepsKilled.value(write).values().join(' ')))));
        QVERIFY(stepsKilled.value(1).contains("Remove"));
        QVERIFY(before > 0);
    }
};

QTEST_GUILESS_MAIN(TestReproFileKill)
#include "tst_reprofilekill.moc"
