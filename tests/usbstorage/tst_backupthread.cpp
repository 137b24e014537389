// The backup copy on its own thread, without any window: the listing's
// rules, the progress steps, a stick that goes away during the run and the
// replacement of a previous backup.

#include "BackupRestoreThread.h"
#include "BootEnvironment.h"
#include "FileFaults.h"
#include "FlushRecorder.h"
#include "FolderListing.h"
#include "StdoutCapture.h"
#include "StickNameRecord.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/resource.h>

namespace {
// A run flushes the whole file system it writes on: on a busy machine that
// takes a while.
constexpr int kRunGuardMs = 120000;
const QString kFileError = QStringLiteral("A file system error occurred during the copy. Please try again.");
const QString kFull = QStringLiteral("Backup/Restore files failed. Destination device ran out of space.");
const QString kWriteFailed = QStringLiteral("Backup/Restore files failed. Writing to the destination device failed.");
const QString kReadOnly =
    QStringLiteral("Backup/Restore files failed. The USB stick cannot be written: it is read-only "
                   "or damaged. Check it on a PC.");

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder with its content, relative and sorted; a backup's
// names record at its top left out (theBackupRecordsItsNames reads it).
QStringList tree(const QString &folder)
{
    QStringList entries;
    for (const QString &file : entriesBelow(folder, QDir::Files | QDir::Hidden)) {
        if (file == QLatin1String("quendal-names.txt"))
            continue;
        entries << file + QLatin1Char('=') + QString::fromLatin1(readFile(folder + QLatin1Char('/') + file));
    }
    entries.sort();
    return entries;
}

// The renames of the names listed fail with EIO: "quendal.backup" set
// aside, "quendal.backup.incomplete" exchanged with it or put in place,
// "quendal.backup.previous" put back.
QStringList s_failingRenames;
// The first rename of "quendal.backup.incomplete", the exchange, is refused
// as a file system without exchanges refuses it.
bool s_declineExchange = false;
bool s_exchangeDeclined = false;
// The removal of the previous backup fails once it has removed one file.
bool s_removeOnlyOne = false;
int s_removed = 0;

int failListed(FileFaults::Step step, int, const char *name)
{
    if (step == FileFaults::Step::Rename && s_declineExchange && !s_exchangeDeclined && name
        && QByteArray(name) == "quendal.backup.incomplete") {
        s_exchangeDeclined = true;
        return EINVAL;
    }
    if (step == FileFaults::Step::Rename && name && s_failingRenames.contains(QString::fromUtf8(name)))
        return EIO;
    if (step == FileFaults::Step::Remove && s_removeOnlyOne && name && QByteArray(name).endsWith(".txt"))
        return s_removed++ > 0 ? EIO : 0;
    return 0;
}

// The stick: a device root whose mount table lists "/media/sda1" as mounted,
// and that folder.
class Stick
{
public:
    Stick()
    {
        m_root.writeFile(
            QStringLiteral("/proc/self/mounts"), "/dev/root / ext4 rw 0 0\n/dev/sda1 /media/sda1 vfat rw 0 0\n");
        QDir().mkpath(path());
    }
    QString path() const { return m_root.file(QStringLiteral("/media/sda1")); }
    QString root() const { return m_root.path(); }

private:
    TestDeviceRoot m_root;
};
} // namespace

class TestBackupThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        FileFaults::setHook(nullptr);
        s_failingRenames.clear();
        s_declineExchange = false;
        s_exchangeDeclined = false;
        s_removeOnlyOne = false;
        s_removed = 0;
    }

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
        Stick stick;
        const QString source = dir.path() + QStringLiteral("/source");
        QVERIFY(QDir().mkpath(source));
        for (int i = 0; i < files; ++i)
            QVERIFY(writeFile(source + QStringLiteral("/d%1/f%2").arg(i % 7).arg(i), QByteArray(size, 'x')));

        BackupRestoreThread thread;
        QSignalSpy progress(&thread, &BackupRestoreThread::progress);
        thread.setData(source, stick.path() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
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
            QCOMPARE(QFileInfo(stick.path() + QStringLiteral("/quendal.backup/d%1/f%2").arg(i % 7).arg(i)).size(),
                qint64(size));
    }

    // The bar says 100 for at least the quarter second the run ends with,
    // counted from the end of the copy, whether the run backs up or
    // restores.
    void theFullBarStaysBeforeTheRunEnds_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::newRow("backup") << true;
        QTest::newRow("restore") << false;
    }
    void theFullBarStaysBeforeTheRunEnds()
    {
        QFETCH(bool, backup);
        QTemporaryDir dir;
        Stick stick;
        for (int i = 0; i < 20; ++i)
            QVERIFY(writeFile(dir.path() + QStringLiteral("/source/f%1").arg(i), QByteArray(100000, 'x')));
        BackupRestoreThread thread;
        QElapsedTimer clock;
        qint64 lastFullMs = -1;
        connect(
            &thread, &BackupRestoreThread::progress, &thread,
            [&](int percent) {
                if (percent == 100)
                    lastFullMs = clock.elapsed();
            },
            Qt::DirectConnection);
        thread.setData(
            dir.path() + QStringLiteral("/source"), stick.path() + QStringLiteral("/quendal.backup/"), backup);
        clock.start();
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        const qint64 endedMs = clock.elapsed();
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::NoError));
        QVERIFY(lastFullMs >= 0);
        QVERIFY2(endedMs - lastFullMs >= BackupRestoreThread::kFullBarMs,
            qPrintable(QStringLiteral("%1 ms at 100").arg(endedMs - lastFullMs)));
    }

    // A write that fails: only a full medium (or quota) says that it ran out
    // of space, any other failure that a write failed; the log names the
    // error; the half copy goes.
    void aFailedWriteSaysWhatFailed_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no space") << ENOSPC << int(BackupRestoreThread::TargetFull) << kFull;
        QTest::newRow("quota") << EDQUOT << int(BackupRestoreThread::TargetFull) << kFull;
        QTest::newRow("input/output error") << EIO << int(BackupRestoreThread::WriteFailed) << kWriteFailed;
        QTest::newRow("read-only") << EROFS << int(BackupRestoreThread::ReadOnly) << kReadOnly;
    }
    void aFailedWriteSaysWhatFailed()
    {
        QFETCH(int, error);
        QFETCH(int, code);
        QFETCH(QString, message);
        static int s_error = 0;
        s_error = error;
        FileFaults::setHook(
            [](FileFaults::Step step, int, const char *) { return step == FileFaults::Step::Write ? s_error : 0; });
        QTemporaryDir dir;
        Stick stick;
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/a"), "a"));
        BackupRestoreThread thread;
        thread.setData(dir.path() + QStringLiteral("/source"), stick.path() + QStringLiteral("/b/"), true);
        StdoutCapture log;
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        const QByteArray logged = log.text();
        FileFaults::setHook(nullptr);
        QCOMPARE(thread.errorCode(), code);
        QString text;
        QVERIFY(!thread.exitSuccessful(text));
        QCOMPARE(text, message);
        QVERIFY2(
            logged.contains(QByteArray("Failed to write data : 0 vs 1 : ") + std::strerror(error)), logged.constData());
        QVERIFY(!QFileInfo::exists(stick.path() + QStringLiteral("/b")));
        QVERIFY(!QFileInfo::exists(stick.path() + QStringLiteral("/b.incomplete")));
    }

    // A stick that cannot be written at all, whichever step meets it first
    // (the kernel turns a damaged FAT stick read-only under the run): the
    // message says so, and what to do, instead of asking for another try.
    void aStickThatCannotBeWrittenSaysSo_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("name"); // the entry the step works on, or "" for any
        QTest::newRow("making the backup's folder") << int(FileFaults::Step::Create) << "b.incomplete";
        QTest::newRow("making a file") << int(FileFaults::Step::Create) << "a";
        QTest::newRow("setting the previous backup aside") << int(FileFaults::Step::Rename) << "b";
        QTest::newRow("putting the new one in place") << int(FileFaults::Step::Rename) << "b.incomplete";
    }
    void aStickThatCannotBeWrittenSaysSo()
    {
        QFETCH(int, step);
        QFETCH(QString, name);
        static int s_step = 0;
        static QByteArray s_name;
        s_step = step;
        s_name = name.toUtf8();
        FileFaults::setHook([](FileFaults::Step at, int, const char *entry) {
            return int(at) == s_step && entry && s_name == entry ? EROFS : 0;
        });
        QTemporaryDir dir;
        Stick stick;
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/a"), "a"));
        // Setting the previous one aside happens only where both do not fit.
        if (name == QLatin1String("b")) {
            QVERIFY(writeFile(stick.path() + QStringLiteral("/b/old"), "old"));
            FileFaults::setHook([](FileFaults::Step at, int, const char *entry) {
                if (at == FileFaults::Step::Rename && entry && QByteArray(entry) == "b.incomplete")
                    return EINVAL; // no exchange here: the previous one goes aside first
                return int(at) == s_step && entry && s_name == entry ? EROFS : 0;
            });
        }
        BackupRestoreThread thread;
        thread.setData(dir.path() + QStringLiteral("/source"), stick.path() + QStringLiteral("/b/"), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        FileFaults::setHook(nullptr);
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::ReadOnly));
        QString text;
        QVERIFY(!thread.exitSuccessful(text));
        QVERIFY2(text.startsWith(kReadOnly), qPrintable(text));
    }

    // A run that fails removes its partial copy, and that removal is on the
    // medium before the run ends: a stick pulled before anything else
    // flushes keeps none of the copy's clusters.
    void aFailedRunsCleanUpIsFlushed()
    {
        static QString s_staging;
        FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
            return step == FileFaults::Step::Create && name && QByteArray(name) == "c" ? ENOSPC : 0;
        });
        QTemporaryDir dir;
        Stick stick;
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/a"), QByteArray(100000, 'a')));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/b"), QByteArray(100000, 'b')));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/c"), QByteArray(100000, 'c')));
        s_staging = stick.path() + QStringLiteral("/b.incomplete");
        BackupRestoreThread thread;
        thread.setData(dir.path() + QStringLiteral("/source"), stick.path() + QStringLiteral("/b/"), true);
        std::optional<FlushRecorder> flushes(std::in_place);
        flushes->setInspect([] { return QFileInfo::exists(s_staging) ? "copy there" : "copy gone"; });
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        const QList<FlushRecorder::Flush> calls = flushes->flushes();
        flushes.reset();
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::TargetFull));
        QVERIFY(!QFileInfo::exists(s_staging));
        QVERIFY(!calls.isEmpty());
        QVERIFY(calls.last().medium);
        QCOMPARE(calls.last().seen, QByteArray("copy gone"));
    }

    // Names FAT cannot hold, or holds as one, are told apart in the backup,
    // and the backup lists every name it wrote in its names record, with
    // the unit's name where it differs.
    void theBackupRecordsItsNames()
    {
        QTemporaryDir dir;
        Stick stick;
        const QString source = dir.path() + QStringLiteral("/source");
        for (const QString &path : {QStringLiteral("mmc/Patients/Rex/a.jpg"), QStringLiteral("mmc/Patients/REX/a.jpg"),
                 QStringLiteral("mmc/Patients/Rex?/a.jpg"), QStringLiteral("mmc/Patients/Rex_/a.jpg"),
                 QStringLiteral("mmc/Patients/Max/b.jpg"), QStringLiteral("mmc/Patients/Max/B.jpg")})
            QVERIFY(writeFile(source + QLatin1Char('/') + path, path.toUtf8()));
        BackupRestoreThread thread;
        thread.setData(source, stick.path() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::NoError));
        const QString backup = stick.path() + QStringLiteral("/quendal.backup");
        const QStringList lines = QString::fromUtf8(readFile(backup + QStringLiteral("/quendal-names.txt")))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .filter(QRegularExpression(QStringLiteral("^[^#]")));
        QCOMPARE(lines,
            (QStringList{"mmc/", "mmc/Patients/", "mmc/Patients/Max/", "mmc/Patients/Max/B.jpg",
                "mmc/Patients/Max/b~2.jpg\tb.jpg", "mmc/Patients/REX/", "mmc/Patients/REX/a.jpg",
                "mmc/Patients/Rex_/\tRex?", "mmc/Patients/Rex_/a.jpg", "mmc/Patients/Rex_~2/\tRex_",
                "mmc/Patients/Rex_~2/a.jpg", "mmc/Patients/Rex~2/\tRex", "mmc/Patients/Rex~2/a.jpg"}));
        // Each line's name holds the unit's file it names.
        QCOMPARE(readFile(backup + QStringLiteral("/mmc/Patients/Rex_/a.jpg")), QByteArray("mmc/Patients/Rex?/a.jpg"));
        QCOMPARE(readFile(backup + QStringLiteral("/mmc/Patients/Rex~2/a.jpg")), QByteArray("mmc/Patients/Rex/a.jpg"));

        QVERIFY(QDir(source + QStringLiteral("/mmc/Patients")).removeRecursively());
        QVERIFY(writeFile(source + QStringLiteral("/mmc/Patients/Bella/a.jpg"), "a"));
        BackupRestoreThread again;
        again.setData(source, stick.path() + QStringLiteral("/quendal.backup/"), true);
        again.start();
        QVERIFY(again.wait(kRunGuardMs));
        QCOMPARE(tree(backup), QStringList{QStringLiteral("mmc/Patients/Bella/a.jpg=a")});
    }

    // The backup's record names the unit that made it: browsed on another
    // unit, none of its names is that unit's entry. A unit that does not
    // know its serial number makes a record that speaks for no unit.
    void theBackupsRecordNamesItsUnit_data()
    {
        QTest::addColumn<QString>("serial"); // "-": none in the boot environment
        QTest::addColumn<QString>("named"); // the unit the record names
        QTest::newRow("a serial number") << "SN 7"
                                         << "SN 7";
        QTest::newRow("an empty one") << ""
                                      << "";
        QTest::newRow("none") << "-"
                              << "";
    }
    void theBackupsRecordNamesItsUnit()
    {
        QFETCH(QString, serial);
        QFETCH(QString, named);
        QTemporaryDir dir;
        Stick stick;
        const sim::BootEnvironment boot(stick.root());
        QVERIFY(boot.install());
        if (serial != QLatin1String("-"))
            QVERIFY(boot.set(QStringLiteral("serialId"), serial));
        const QString source = dir.path() + QStringLiteral("/source");
        QVERIFY(writeFile(source + QStringLiteral("/mmc/Patients/Rex./a.jpg"), "a"));
        BackupRestoreThread thread;
        thread.setData(source, stick.path() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::NoError));
        const StickNameRecord record = StickNameRecord::parse(
            readFile(stick.path() + QStringLiteral("/quendal.backup/") + StickNameRecord::fileName()));
        QVERIFY(record.isWhole());
        QCOMPARE(record.unit(), std::optional<QString>(named));
        QCOMPARE(record.speaksFor(named), !named.isEmpty());
        QVERIFY(!record.speaksFor(QStringLiteral("SN 8")));
        QCOMPARE(
            record.unitPathOf(QStringLiteral("mmc/Patients/Rex_/a.jpg")), QStringLiteral("mmc/Patients/Rex./a.jpg"));
    }

    // A file of the source at the name of the backup's names record, in
    // any case, takes another name: the record at that name stays the
    // backup's own, whole.
    void aFileAtTheRecordsNameLeavesTheRecordWhole()
    {
        QTemporaryDir dir;
        Stick stick;
        const QString source = dir.path() + QStringLiteral("/source");
        QVERIFY(writeFile(source + QStringLiteral("/Quendal-Names.TXT"), "a file"));
        QVERIFY(writeFile(source + QStringLiteral("/mmc/a.jpg"), "a"));
        BackupRestoreThread thread;
        thread.setData(source, stick.path() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::NoError));
        const QString backup = stick.path() + QStringLiteral("/quendal.backup");
        QCOMPARE(readFile(backup + QStringLiteral("/Quendal-Names~2.TXT")), QByteArray("a file"));
        QVERIFY(StickNameRecord::parse(readFile(backup + QStringLiteral("/quendal-names.txt"))).isWhole());
    }

    // A write the kernel refuses under the copy it does itself (the
    // file-size limit of the process: EFBIG, as FAT answers past 4 GiB):
    // the run says that a write failed, not that the medium ran full, and
    // the half copy goes.
    void writeRefusedUnderTheKernelCopy()
    {
        QTemporaryDir dir;
        Stick stick;
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/mmc/small"), QByteArray(1000, 's')));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/mmc/large"), QByteArray(400000, 'l')));
        BackupRestoreThread thread;
        thread.setData(dir.path() + QStringLiteral("/source"), stick.path() + QStringLiteral("/b/"), true);

        struct rlimit previous;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        struct rlimit limit = previous;
        limit.rlim_cur = 200000;
        signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        thread.start();
        const bool ended = thread.wait(kRunGuardMs);
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(ended);

        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::WriteFailed));
        QString text;
        QVERIFY(!thread.exitSuccessful(text));
        QCOMPARE(text, kWriteFailed);
        QVERIFY(!QFileInfo::exists(stick.path() + QStringLiteral("/b")));
        QVERIFY(!QFileInfo::exists(stick.path() + QStringLiteral("/b.incomplete")));
    }

    // A name the stick's file system refuses although its folder is there
    // (FAT answers "no such file" for a name of nothing but dots): the log
    // says that the name was refused, not that something is missing.
    void aRefusedNameIsLoggedAsRefused_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("a file") << "scan.jpg"
                                << QByteArray("Failed to open output file scan.jpg during backup/restore "
                                              "operations. The target's file system refuses this name");
        QTest::newRow("a folder") << "Rex"
                                  << QByteArray("/source/mmc/Patients/Rex/scan.jpg during backup/restore operations. "
                                                "The target's file system refuses this name");
    }
    void aRefusedNameIsLoggedAsRefused()
    {
        QFETCH(QString, refused);
        QFETCH(QByteArray, line);
        static QByteArray s_refused;
        s_refused = refused.toUtf8();
        FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
            return step == FileFaults::Step::Create && name && s_refused == name ? ENOENT : 0;
        });
        QTemporaryDir dir;
        Stick stick;
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/mmc/Patients/Rex/scan.jpg"), "scan"));
        BackupRestoreThread thread;
        thread.setData(dir.path() + QStringLiteral("/source"), stick.path() + QStringLiteral("/quendal.backup/"), true);
        StdoutCapture log;
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        const QByteArray logged = log.text();
        FileFaults::setHook(nullptr);
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::FileError));
        QVERIFY2(logged.contains(line), logged.constData());
        QVERIFY2(!logged.contains("No such file or directory"), logged.constData());
    }

    // The stick pulled during the run (its mount folder goes with it, as the
    // automounter does): a failed run that never makes the folder again, nor
    // writes into another medium mounted at the same place.
    void stickPulledDuringTheRunFails_data()
    {
        QTest::addColumn<int>("atPercent"); // pulled at the first progress this high
        QTest::addColumn<bool>("remounted"); // an empty medium is mounted there at once
        QTest::newRow("in the middle of the first file") << 1 << false;
        QTest::newRow("between two files") << 33 << false;
        QTest::newRow("after the last block") << 100 << false;
        QTest::newRow("between two files, another medium there") << 33 << true;
    }
    void stickPulledDuringTheRunFails()
    {
        QFETCH(int, atPercent);
        QFETCH(bool, remounted);
        QTemporaryDir dir;
        Stick stick;
        const QString source = dir.path() + QStringLiteral("/source");
        const QString stickPath = stick.path();
        for (int i = 0; i < 3; ++i)
            QVERIFY(writeFile(source + QStringLiteral("/mmc/f%1").arg(i), QByteArray(200000, char('a' + i))));

        BackupRestoreThread thread;
        bool pulled = false;
        connect(
            &thread, &BackupRestoreThread::progress, &thread,
            [&](int percent) {
                if (pulled || percent < atPercent)
                    return;
                pulled = true;
                QDir(stickPath).removeRecursively();
                if (remounted)
                    QDir().mkdir(stickPath);
            },
            Qt::DirectConnection);
        thread.setData(source, stickPath + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        QVERIFY(pulled);
        QCOMPARE(tree(stickPath), QStringList());
        QCOMPARE(QFileInfo::exists(stickPath), remounted);
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::FileError));
        QString text;
        QVERIFY(!thread.exitSuccessful(text));
        QCOMPARE(text, kFileError);
    }

    // A stick whose mount folder is gone before the run: nothing is made.
    void missingStickFolderFails()
    {
        QTemporaryDir dir;
        Stick stick;
        QVERIFY(QDir(stick.path()).removeRecursively());
        QVERIFY(writeFile(dir.path() + QStringLiteral("/source/a"), "a"));
        BackupRestoreThread thread;
        thread.setData(dir.path() + QStringLiteral("/source"), stick.path() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::FileError));
        QVERIFY(!QFileInfo::exists(stick.path()));
    }

    // A step of the replacement that fails: the run fails, the stick keeps
    // a complete backup under a name the message gives.
    void failedSwapKeepsACompleteBackup_data()
    {
        QTest::addColumn<bool>("exchange"); // the file system exchanges two names
        QTest::addColumn<QStringList>("failingRenames");
        QTest::addColumn<QStringList>("backup"); // what "quendal.backup" holds after
        QTest::addColumn<QStringList>("previous"); // "quendal.backup.previous"
        QTest::addColumn<QStringList>("incomplete"); // "quendal.backup.incomplete"
        QTest::addColumn<QString>("kept"); // the message's last line
        const QStringList oldOne{"mtd/previous.txt=previous", "mtd/z.txt=z"};
        const QStringList newOne{"mmc/x=x", "mtd/settings/user.cfg=new"};
        QTest::newRow("exchanging the two") << true << QStringList{"quendal.backup.incomplete"} << oldOne
                                            << QStringList() << QStringList() << "The previous backup was kept.";
        QTest::newRow("setting the previous one aside")
            << false << QStringList{"quendal.backup"} << oldOne << QStringList() << QStringList()
            << "The previous backup was kept.";
        QTest::newRow("putting the new one in place")
            << false << QStringList{"quendal.backup.incomplete"} << oldOne << QStringList() << QStringList()
            << "The previous backup was kept.";
        QTest::newRow("putting the new one in place and the previous one back")
            << false << QStringList{"quendal.backup.incomplete", "quendal.backup.previous"} << QStringList() << oldOne
            << newOne
            << "The new backup is in \"quendal.backup.incomplete\", the previous one in \"quendal.backup.previous\".";
    }
    void failedSwapKeepsACompleteBackup()
    {
        QFETCH(bool, exchange);
        QFETCH(QStringList, failingRenames);
        QFETCH(QStringList, backup);
        QFETCH(QStringList, previous);
        QFETCH(QStringList, incomplete);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        Stick stick;
        const QString source = dir.path() + QStringLiteral("/source");
        const QString target = stick.path() + QStringLiteral("/quendal.backup");
        QVERIFY(writeFile(source + QStringLiteral("/mtd/settings/user.cfg"), "new"));
        QVERIFY(writeFile(source + QStringLiteral("/mmc/x"), "x"));
        QVERIFY(writeFile(target + QStringLiteral("/mtd/previous.txt"), "previous"));
        QVERIFY(writeFile(target + QStringLiteral("/mtd/z.txt"), "z"));

        s_failingRenames = failingRenames;
        s_declineExchange = !exchange;
        FileFaults::setHook(&failListed);
        BackupRestoreThread thread;
        thread.setData(source, target + QLatin1Char('/'), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        FileFaults::setHook(nullptr);

        QCOMPARE(tree(target), backup);
        QCOMPARE(tree(target + QStringLiteral(".previous")), previous);
        QCOMPARE(tree(target + QStringLiteral(".incomplete")), incomplete);
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::FileError));
        QString text;
        QVERIFY(!thread.exitSuccessful(text));
        QCOMPARE(text, kFileError + QLatin1Char('\n') + kept);
    }

    // A previous backup that can be removed only part-way: the new backup
    // is in place whole and the run succeeds; the next run clears the rest.
    void previousBackupThatCannotBeRemoved()
    {
        QTemporaryDir dir;
        Stick stick;
        const QString source = dir.path() + QStringLiteral("/source");
        const QString target = stick.path() + QStringLiteral("/quendal.backup");
        QVERIFY(writeFile(source + QStringLiteral("/mtd/settings/user.cfg"), "new"));
        QVERIFY(writeFile(target + QStringLiteral("/mtd/previous.txt"), "previous"));
        QVERIFY(writeFile(target + QStringLiteral("/mtd/z.txt"), "z"));

        s_removeOnlyOne = true;
        FileFaults::setHook(&failListed);
        BackupRestoreThread thread;
        thread.setData(source, target + QLatin1Char('/'), true);
        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        FileFaults::setHook(nullptr);
        QCOMPARE(tree(target), QStringList{"mtd/settings/user.cfg=new"});
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::NoError));

        thread.start();
        QVERIFY(thread.wait(kRunGuardMs));
        QCOMPARE(thread.errorCode(), int(BackupRestoreThread::NoError));
        QCOMPARE(tree(target), QStringList{"mtd/settings/user.cfg=new"});
        QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("quendal.backup")});
    }
};

QTEST_GUILESS_MAIN(TestBackupThread)
#include "tst_backupthread.moc"
