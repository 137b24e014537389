// Replacing a whole file: what reaches the disk before and after the rename,
// so that a cut power (not only a killed process) finds the old file or the
// new one, and what is reported when the folder cannot be flushed.

#include "FlushRecorder.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

class TestWholeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The new name only lasts through a cut power once its folder is on the
    // disk: the folder is flushed after the rename, the data before it.
    void theFolderIsFlushedAfterTheRename()
    {
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).canonicalPath();
        const QString path = folder + QStringLiteral("/settings.conf");
        QVERIFY(writePlain(path, "old"));
        FlushRecorder recorder;
        recorder.setInspect([path] { return readAll(path); });
        QString reason;
        QVERIFY2(writeWholeFile(path, "new", &reason), qPrintable(reason));
        const QList<FlushRecorder::Flush> flushes = recorder.flushes();
        QStringList seen;
        for (const FlushRecorder::Flush &flush : flushes)
            seen << flush.path + (flush.folder ? QStringLiteral(" (folder)") : QString());
        const QByteArray said = seen.join(QStringLiteral(", ")).toUtf8();
        QVERIFY2(flushes.size() >= 2, said);
        // The temporary file's data first, while the old file still stands.
        QVERIFY2(!flushes.first().folder && flushes.first().path != path, said);
        const FlushRecorder::Flush last = flushes.last();
        QVERIFY2(last.folder, said);
        QCOMPARE(last.path, folder);
        QCOMPARE(last.seen, QByteArray("new"));
    }

    void aFolderThatCannotBeFlushedIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.conf"));
        QVERIFY(writePlain(path, "old"));
        QString reason;
        {
            FlushRecorder recorder;
            recorder.setFailFolders(true);
            QVERIFY(!writeWholeFile(path, "new", &reason));
        }
        QVERIFY2(reason.contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(reason));
        // Whichever content it holds, it is one of the two, whole, and no
        // temporary file is left beside it.
        QVERIFY(QList<QByteArray>({"old", "new"}).contains(readAll(path)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.conf"});
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
