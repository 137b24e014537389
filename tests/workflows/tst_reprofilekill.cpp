// The results file stays whole when its writer dies at any moment: a reader
// finds the rows before a write or after it, never a part of one.

#include "ReproResultsFile.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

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
        for (int run = 0; run < 250; ++run) {
            QProcess writer;
            writer.start(QStringLiteral(WRITER), {path});
            QVERIFY(writer.waitForStarted());
            // Past the writer's start-up, into its writes.
            QThread::usleep(3000 + random.bounded(32000));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());
            QFile file(path);
            if (!file.exists())
                continue;
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            qsizetype rows = 0;
            QVERIFY2(whole(bytes, &rows), bytes.right(300).constData());
            // No row is ever lost once written.
            QVERIFY(rows >= before);
            before = rows;
        }
        QVERIFY(before > 0);
    }
};

QTEST_GUILESS_MAIN(TestReproFileKill)
#include "tst_reprofilekill.moc"
