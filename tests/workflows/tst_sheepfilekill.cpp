// The session file stays whole when its writer dies at any moment: a reader
// finds the old content or the new, never a part of either.

#include "SheepSessionFile.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

namespace F = SheepSessionFile;

namespace {
// Whether bytes are exactly a file the writer composes: its counts read back
// and composed again give the same bytes.
bool whole(const QByteArray &bytes)
{
    const F::Preview preview = F::readPreview(bytes);
    if (!preview.valid || preview.values.size() != F::kColumnCount)
        return false;
    F::Counts counts;
    for (int i = 0; i < F::kCounterCount; ++i)
        counts.counters[i] = preview.values.at(i).toInt();
    counts.lambs = preview.values.at(11).toInt();
    counts.total = preview.values.at(12).toInt();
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
        for (int run = 0; run < 300; ++run) {
            QProcess writer;
            writer.start(QStringLiteral(WRITER), {path});
            QVERIFY(writer.waitForStarted());
            // Past the writer's start-up, into its writes (each a few milliseconds).
            QThread::usleep(2000 + random.bounded(18000));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY2(whole(bytes), bytes.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestSheepFileKill)
#include "tst_sheepfilekill.moc"
