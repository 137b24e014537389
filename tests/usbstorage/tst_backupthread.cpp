// The backup copy on its own thread, without any window: the listing's
// rules, the progress steps and the replacement of a previous backup.

#include "BackupRestoreThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
} // namespace

class TestBackupThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One signal per percent at most, rising, ending at 100; an empty source
    // only says 100.
    void progressSteps_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("size");
        QTest::newRow("many small") << 300 << 1000;
        QTest::newRow("few large") << 3 << 1000000;
        QTest::newRow("only empty files") << 4 << 0;
        QTest::newRow("nothing") << 0 << 0;
    }
    void progressSteps()
    {
        QFETCH(int, files);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString source = dir.path() + QStringLiteral("/source");
        QVERIFY(QDir().mkpath(source));
        for (int i = 0; i < files; ++i)
            QVERIFY(writeFile(source + QStringLiteral("/d%1/f%2").arg(i % 7).arg(i), QByteArray(size, 'x')));

        BackupRestoreThread thread;
        QSignalSpy progress(&thread, &BackupRestoreThread::progress);
        thread.setData(source, dir.path() + QStringLiteral("/stick/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(30000));
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::NoError));
        QCOMPARE(thread.totalBytes(), quint64(files) * quint64(size));

        QList<int> steps;
        for (const QList<QVariant> &signal : std::as_const(progress))
            steps << signal.constFirst().toInt();
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.constLast(), 100);
        QVERIFY(steps.size() <= 101);
        for (qsizetype i = 1; i + 1 < steps.size(); ++i)
            QVERIFY2(steps.at(i) > steps.at(i - 1), qPrintable(QString::number(steps.at(i))));
        if (size == 0)
            QCOMPARE(steps, QList<int>{100});
        for (int i = 0; i < files; ++i)
            QCOMPARE(QFileInfo(dir.path() + QStringLiteral("/stick/quendal.backup/d%1/f%2").arg(i % 7).arg(i)).size(),
                qint64(size));
    }

    // A write that fails (not only a short one) counts as a full medium,
    // and the half copy goes.
    void failingWriteIsAFullMedium()
    {
        BackupRestoreThread::setWriteFunction([](int, const void *, size_t) -> ssize_t {
            errno = EIO;
            return -1;
        });
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/a"), "a"));
        BackupRestoreThread thread;
        thread.setData(dir.path() + QStringLiteral("/source"), dir.path() + QStringLiteral("/stick/b/"), true);
        thread.start();
        QVERIFY(thread.wait(30000));
        BackupRestoreThread::setWriteFunction(nullptr);
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::TargetFull));
        QString text;
        QVERIFY(!thread.exitSuccessful(text));
        QCOMPARE(text, QStringLiteral("Backup/Restore files failed. Destination device ran out of space."));
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/stick/b")));
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/stick/b.incomplete")));
    }
};

QTEST_GUILESS_MAIN(TestBackupThread)
#include "tst_backupthread.moc"
