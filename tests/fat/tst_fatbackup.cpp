// The backup on a real FAT stick: the room it needs counted as the stick
// counts it, and a stick pulled (or the power cut) at any step of a run
// leaves "quendal.backup" on the medium the whole previous backup or the
// whole new one, never part of either. Each case formats a fresh stick, runs
// the backup's own code onto it, cuts the stick off, and reads what reached
// the medium through a fresh mount and fsck.vfat.

#include "BackupRestoreThread.h"
#include "ExportFixtures.h"
#include "FileFaultSteps.h"
#include "StickNameRecord.h"

#include "FatStick.h"
#include "FolderListing.h"
#include "TestDeviceRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
constexpr int kRunGuardMs = 300000;
const QString kBackup = QStringLiteral("quendal.backup");
const QString kFull = QStringLiteral("Backup/Restore files failed. Destination device ran out of space.");
const QString kReadOnly =
    QStringLiteral("Backup/Restore files failed. The USB stick cannot be written: it is read-only "
                   "or damaged. Check it on a PC.");
const QString kNoBackupLeft =
    QStringLiteral("The previous backup was removed to make room: the stick holds no backup now.");

using ExportFixtures::noise;
using Files = QMap<QString, QByteArray>;

bool writeFiles(const QString &folder, const Files &files)
{
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString path = folder + QLatin1Char('/') + file.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.value()) != file.value().size())
            return false;
    }
    return true;
}

Files filesBelow(const QString &folder)
{
    Files files;
    for (const QString &name : entriesBelow(folder, QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(folder + QLatin1Char('/') + name);
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

// What a set of files is, for a failure's text.
QString describe(const Files &files)
{
    QStringList parts;
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        parts << QStringLiteral("%1 (%2 bytes)").arg(file.key()).arg(file.value().size());
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

// The two situations a backup meets on a stick that holds a previous one.
enum Room {
    BothFit, // the new backup is written beside the previous one
    OnlyOneFits, // the previous one has to go before the copy
};

// A previous backup and the new source of the same shape; the large image
// decides whether the stick holds both.
Files backupSet(Room room, quint32 seed)
{
    const int large = room == BothFit ? 120000 : 1100000;
    Files files{{QStringLiteral("mtd/settings/user.cfg"), noise(3000 + int(seed), seed)},
        {QStringLiteral("mmc/Patients/Rex/scan_1.jpg"), noise(large, seed + 1)},
        {QStringLiteral("mmc/Patients/Rex/scan_2.jpg"), noise(20000, seed + 2)}};
    if (seed > 1)
        files.insert(QStringLiteral("mmc/Patients/Bella/scan_1.jpg"), noise(30000, seed + 3));
    return files;
}

// Two MiB hold two backups with a small large image, or one with a large
// one; small, the stick is quick to format and to check.
FatStick::Format smallStick()
{
    FatStick::Format format;
    format.sizeMiB = 2;
    return format;
}

// The fault seam's side of a sweep: every step the run takes, in order, and
// the one at which the stick is cut. Set before the run's thread starts and
// read after it has ended.
struct Sweep {
    QList<FileFaults::Step> steps;
    // For each removal, whether it removes a file (not a folder).
    QList<bool> removesFile;
    FileFaults::Step cutAt = FileFaults::Step::Create;
    int occurrence = -1; // -1: no cut, only counting
    bool flushFirst = false;
    // With allButTheTopFolder everything the run did so far is on the medium
    // but the stick's top folder, which the medium keeps as it was: the
    // kernel writing out what it had in the worst order for those names.
    bool allButTheTopFolder = false;
    int seen = 0;
    bool cut = false;
    QString cutError;
    FatStick::Stick *stick = nullptr;
    int medium = -1;
};
Sweep s_sweep;

int sweepHook(FileFaults::Step step, int fd, const char *name)
{
    s_sweep.steps << step;
    if (step == FileFaults::Step::Remove) {
        struct stat info {
        };
        s_sweep.removesFile << (name && ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode));
    }
    if (s_sweep.occurrence < 0 || s_sweep.cut || step != s_sweep.cutAt || s_sweep.seen++ != s_sweep.occurrence)
        return 0;
    // With flushFirst everything the run did so far is on the medium first:
    // the front end dying here, with the kernel writing out what it had,
    // and the stick cut after.
    if (s_sweep.flushFirst)
        ::syncfs(s_sweep.medium);
    s_sweep.cut = s_sweep.allButTheTopFolder ? s_sweep.stick->cutWithAllButTheTopFolderWritten() : s_sweep.stick->cut();
    if (!s_sweep.cut)
        s_sweep.cutError = s_sweep.stick->error();
    return 0;
}

} // namespace

class TestFatBackup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDeviceRoot> m_root;
    FatStick::Stick m_stick;

    QString stick() const { return m_root->file(QStringLiteral("/media/sda1")); }
    QString source() const { return m_root->file(QStringLiteral("/tmp/backup")); }
    QString view() const { return m_root->file(QStringLiteral("/view")); }

    // A fresh stick holding previous as its backup, flushed onto the medium,
    // and source as the unit's storage to back up.
    bool prepare(const FatStick::Format &format, const Files &previous, const Files &unit)
    {
        m_stick.closeView();
        m_stick.remove();
        QDir(source()).removeRecursively();
        if (!m_stick.insert(stick(), format)) {
            qWarning("%s", qPrintable(m_stick.error()));
            return false;
        }
        if (!writeFiles(stick() + QLatin1Char('/') + kBackup, previous) || !writeFiles(source(), unit))
            return false;
        ::sync();
        return true;
    }

    // The options the mount table lists for the mount at folder.
    static QString mountOptions(const QString &folder)
    {
        QFile table(QStringLiteral("/proc/self/mounts"));
        if (!table.open(QIODevice::ReadOnly))
            return QString();
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 3 && QFile::decodeName(fields.at(1)) == folder)
                return QString::fromLatin1(fields.at(3));
        }
        return QString();
    }

    // Breaks the cluster chain of the file at path on the FAT16 stick: its
    // first cluster's entry says "free", as a stick pulled while a PC wrote
    // the table may hold. Done with the stick unmounted, then mounted again
    // as before.
    bool damageChainOf(const QString &path)
    {
        QString device;
        QFile table(QStringLiteral("/proc/self/mounts"));
        if (table.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : table.readAll().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() > 1 && QFile::decodeName(fields.at(1)) == stick())
                    device = QFile::decodeName(fields.at(0));
            }
        }
        int sector = 0;
        {
            const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            const bool mapped = file >= 0 && ::ioctl(file, FIBMAP, &sector) == 0;
            if (file >= 0)
                ::close(file);
            if (!mapped || device.isEmpty())
                return false;
        }
        if (::umount2(QFile::encodeName(stick()).constData(), 0) != 0)
            return false;
        const int disk = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
        if (disk < 0)
            return false;
        unsigned char boot[64] = {};
        bool written = ::pread(disk, boot, sizeof boot, 0) == sizeof boot;
        const auto u16 = [&boot](int at) { return int(boot[at] | (boot[at + 1] << 8)); };
        const int bytesPerSector = u16(11);
        const int sectorsPerCluster = boot[13];
        const int reserved = u16(14);
        const int dataStart = reserved + boot[16] * u16(22) + (u16(17) * 32 + bytesPerSector - 1) / bytesPerSector;
        const int cluster = (sector - dataStart) / std::max(1, sectorsPerCluster) + 2;
        const unsigned char freeEntry[2] = {0, 0};
        written = written && ::pwrite(disk, freeEntry, 2, off_t(reserved) * bytesPerSector + off_t(cluster) * 2) == 2
            && ::fsync(disk) == 0;
        ::close(disk);
        return written
            && ::mount(
                   QFile::encodeName(device).constData(), QFile::encodeName(stick()).constData(), "vfat", 0, nullptr)
            == 0;
    }

    // A backup of the source onto the stick: whether it told success, and
    // its message.
    bool backupRun(QString *message = nullptr)
    {
        BackupRestoreThread thread;
        thread.setData(source(), stick() + QLatin1Char('/') + kBackup + QLatin1Char('/'), true);
        thread.start();
        if (!thread.wait(kRunGuardMs))
            return false;
        QString text;
        const bool ok = thread.exitSuccessful(text);
        if (message)
            *message = text;
        return ok;
    }

    // The stick pulled now (unless the run already cut it); then a look at
    // what the medium holds, which must be a sound file system.
    bool pullAndLook(bool alreadyCut = false)
    {
        if (!alreadyCut && !m_stick.cut()) {
            qWarning("cut: %s", qPrintable(m_stick.error()));
            return false;
        }
        if (!m_stick.view(view())) {
            qWarning("view: %s", qPrintable(m_stick.error()));
            return false;
        }
        const QStringList problems = m_stick.fsckProblems();
        if (!problems.isEmpty()) {
            qWarning("fsck.vfat: %s", qPrintable(problems.join(QLatin1Char('\n'))));
            return false;
        }
        return true;
    }

    // Runs the backup of room's new set over its previous one, the seam
    // counting its steps (and cutting where s_sweep says).
    bool sweptRun(Room room, QString *message, bool *succeeded)
    {
        if (!prepare(smallStick(), backupSet(room, 1), backupSet(room, 2)))
            return false;
        const int medium = ::open(QFile::encodeName(stick()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        s_sweep.steps.clear();
        s_sweep.removesFile.clear();
        s_sweep.seen = 0;
        s_sweep.cut = false;
        s_sweep.cutError.clear();
        s_sweep.stick = &m_stick;
        s_sweep.medium = medium;
        FileFaults::setHook(&sweepHook);
        *succeeded = backupRun(message);
        FileFaults::setHook(nullptr);
        ::close(medium);
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        QVERIFY(m_root->writeFile(
            QStringLiteral("/proc/self/mounts"), "/dev/root / ext4 rw 0 0\n/dev/sda1 /media/sda1 vfat rw 0 0\n"));
    }

    void cleanup()
    {
        FileFaults::setHook(nullptr);
        m_stick.closeView();
        m_stick.remove();
    }

    // A new backup the stick cannot hold even without the previous one, by
    // the clusters it would take (raw, it would fit many times): refused
    // before anything is touched, the previous backup whole on the medium.
    void aBackupTheStickCannotHoldTouchesNothing_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("filesPerFolder");
        QTest::addColumn<int>("fileSize");
        // 600 files of 2 KB: 1.2 MB of data, 19 MiB in 32 KiB clusters.
        QTest::newRow("many small files") << 6 << 100 << 2000;
        // 300 files of 20 KB in a folder each: 6 MB of data, 9.4 MiB of
        // clusters for the files and as many for the folders.
        QTest::newRow("a folder for each file") << 300 << 1 << 20000;
    }
    void aBackupTheStickCannotHoldTouchesNothing()
    {
        QFETCH(int, folders);
        QFETCH(int, filesPerFolder);
        QFETCH(int, fileSize);
        FatStick::Format format;
        format.sizeMiB = 16;
        format.sectorsPerCluster = 64; // 32 KiB
        const Files previous{{QStringLiteral("mmc/Patients/Rex/clip.mp4"), noise(4 << 20, 7)}};
        QVERIFY(prepare(format, previous, {}));
        const QByteArray small = noise(fileSize, 8);
        for (int folder = 0; folder < folders; ++folder) {
            for (int file = 0; file < filesPerFolder; ++file) {
                QFile out(source() + QStringLiteral("/mmc/Patients/Animal %1/scan_%2.jpg").arg(folder).arg(file));
                QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
                QVERIFY(out.open(QIODevice::WriteOnly) && out.write(small) == small.size());
            }
        }
        QString message;
        QVERIFY(!backupRun(&message));
        QCOMPARE(message, kFull);
        QVERIFY(pullAndLook());
        QCOMPARE(QDir(view()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{kBackup});
        const Files onTheMedium = filesBelow(view() + QLatin1Char('/') + kBackup);
        QVERIFY2(onTheMedium == previous, qPrintable(describe(onTheMedium)));
    }

    // A backup that runs out of space half-way (the vet's own file took the
    // room the run had counted on once it had looked), the stick pulled
    // right after the run said so: the partial copy is gone from the
    // medium, and so is every cluster it took.
    void aBackupThatRunsOutOfSpaceLeavesASoundStick()
    {
        QVERIFY(prepare(smallStick(), {}, backupSet(OnlyOneFits, 1)));
        static QString s_filler;
        s_filler = stick() + QStringLiteral("/own.bin");
        // As the run makes its staging folder: all but 200 KB of the
        // room goes to a file of the vet's.
        FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
            if (step != FileFaults::Step::Create || !name || QByteArray(name) != "quendal.backup.incomplete"
                || QFileInfo::exists(s_filler))
                return 0;
            struct statvfs space {
            };
            if (::statvfs(QFile::encodeName(QFileInfo(s_filler).path()).constData(), &space) == 0) {
                const qint64 left = qint64(space.f_bavail) * qint64(space.f_frsize) - 200000;
                writeFiles(QFileInfo(s_filler).path(),
                    {{QStringLiteral("own.bin"), noise(int(std::max<qint64>(left, 1)), 9)}});
            }
            return 0;
        });
        QString message;
        const bool ok = backupRun(&message);
        FileFaults::setHook(nullptr);
        QVERIFY(!ok);
        QCOMPARE(message, kFull);
        QVERIFY(pullAndLook());
        QCOMPARE(QDir(view()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("own.bin")});
    }

    // A stick whose previous backup lies on a damaged cluster chain (a PC
    // pulled it mid-write, say): the kernel turns the stick read-only the
    // moment the backup meets the damage, removing that backup to make room
    // for the new one. The message says that the stick cannot be written
    // and is to be checked on a PC, not to try again.
    void aStickTheKernelTurnsReadOnlySaysSo()
    {
        FatStick::Format format;
        format.sizeMiB = 16;
        format.fatBits = 16;
        const Files previous{{QStringLiteral("mmc/Patients/Rex/clip.mp4"), noise(9 << 20, 60)}};
        QVERIFY(prepare(format, previous, {{QStringLiteral("mmc/Patients/Rex/new.mp4"), noise(9 << 20, 61)}}));
        QVERIFY(damageChainOf(stick() + QLatin1Char('/') + kBackup + QStringLiteral("/mmc/Patients/Rex/clip.mp4")));
        QString message;
        QVERIFY(!backupRun(&message));
        QVERIFY2(message.startsWith(kReadOnly), qPrintable(message));
        QVERIFY2(mountOptions(stick()).split(QLatin1Char(',')).contains(QStringLiteral("ro")),
            qPrintable(mountOptions(stick())));
    }

    // The stick cut at a step of the run, the run going on, and a look at
    // the medium: "quendal.backup" is the whole previous backup or the whole
    // new one, or, only where the stick could not hold both and the run said
    // so, absent; a run that told success left the whole new one. Each kind
    // of step is cut at its first and its last time, the removal of the
    // previous backup also half-way; with "flushed" everything the run did
    // until then reached the medium first (the front end dying there).
    void aCutLeavesAWholeBackup_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<bool>("flushFirst");
        for (const Room room : {BothFit, OnlyOneFits}) {
            // A run without a cut tells which steps there are.
            QString message;
            bool succeeded = false;
            s_sweep.occurrence = -1;
            QVERIFY(sweptRun(room, &message, &succeeded));
            cleanup();
            QVERIFY2(succeeded, qPrintable(message));
            QMap<int, int> counts;
            for (const FileFaults::Step step : std::as_const(s_sweep.steps))
                ++counts[int(step)];
            // A read of the unit's own storage changes nothing on the stick:
            // a cut there is a cut at the write that follows.
            counts.remove(int(FileFaults::Step::Read));
            for (auto kind = counts.cbegin(); kind != counts.cend(); ++kind) {
                QList<int> occurrences{0, kind.value() - 1};
                // Half-way through the removal of the previous backup: the
                // first removal after one of its files has gone.
                if (FileFaults::Step(kind.key()) == FileFaults::Step::Remove) {
                    const qsizetype firstFile = s_sweep.removesFile.indexOf(true);
                    if (firstFile >= 0 && firstFile + 1 < kind.value() - 1)
                        occurrences.insert(1, int(firstFile) + 1);
                }
                for (int i = 0; i < occurrences.size(); ++i) {
                    if (i > 0 && occurrences.at(i) == occurrences.at(i - 1))
                        continue;
                    // A cut during the copy finds nothing of the copy's on
                    // the medium unless it was flushed there first.
                    const bool copying =
                        kind.key() == int(FileFaults::Step::Create) || kind.key() == int(FileFaults::Step::Write);
                    for (const bool flushFirst : {false, true}) {
                        if (copying && !flushFirst)
                            continue;
                        QTest::addRow("%s, %s %d of %d%s", room == BothFit ? "both fit" : "only one fits",
                            stepName(FileFaults::Step(kind.key())), occurrences.at(i) + 1, kind.value(),
                            flushFirst ? ", flushed" : "")
                            << int(room) << kind.key() << occurrences.at(i) << flushFirst;
                    }
                }
            }
        }
    }
    void aCutLeavesAWholeBackup()
    {
        QFETCH(int, room);
        QFETCH(int, step);
        QFETCH(int, occurrence);
        QFETCH(bool, flushFirst);
        s_sweep.cutAt = FileFaults::Step(step);
        s_sweep.occurrence = occurrence;
        s_sweep.flushFirst = flushFirst;
        QString message;
        bool succeeded = false;
        QVERIFY(sweptRun(Room(room), &message, &succeeded));
        QVERIFY2(s_sweep.cut, qPrintable(s_sweep.cutError));
        QVERIFY(pullAndLook(true));
        checkAWholeBackup(Room(room), message, succeeded);
    }

    // The stick cut while the previous backup is being removed to make room
    // (before each of its removals), with every removal so far written onto
    // the medium by the kernel but not the stick's top folder, where the
    // backup's names are. The previous backup is set aside under the
    // staging name, and that name flushed, before a file of it goes, so the
    // medium never shows part of it as "quendal.backup".
    void aCutDuringTheRemovalLeavesNoPartOfTheBackup_data()
    {
        QTest::addColumn<int>("occurrence");
        QString message;
        bool succeeded = false;
        s_sweep.occurrence = -1;
        QVERIFY(sweptRun(OnlyOneFits, &message, &succeeded));
        cleanup();
        QVERIFY2(succeeded, qPrintable(message));
        // The removals of the previous backup: those before the staging
        // folder is made.
        const qsizetype made = s_sweep.steps.indexOf(FileFaults::Step::Create);
        const int removals = int(s_sweep.steps.mid(0, made).count(FileFaults::Step::Remove));
        QVERIFY(removals > 2);
        for (int i = 0; i < removals; ++i)
            QTest::addRow("removal %d of %d", i + 1, removals) << i;
    }
    void aCutDuringTheRemovalLeavesNoPartOfTheBackup()
    {
        QFETCH(int, occurrence);
        s_sweep.cutAt = FileFaults::Step::Remove;
        s_sweep.occurrence = occurrence;
        s_sweep.flushFirst = false;
        s_sweep.allButTheTopFolder = true;
        QString message;
        bool succeeded = false;
        const bool ran = sweptRun(OnlyOneFits, &message, &succeeded);
        s_sweep.allButTheTopFolder = false;
        QVERIFY(ran);
        QVERIFY2(s_sweep.cut, qPrintable(s_sweep.cutError));
        QVERIFY(pullAndLook(true));
        checkAWholeBackup(OnlyOneFits, message, succeeded);
    }

    // A new backup that would fit raw where the previous one is, but not in
    // the clusters the stick allocates (32 KiB each: 520 files of 1,000
    // bytes take 16 MiB), on a stick the previous one (200 such files) and a
    // file of the vet's own all but fill: refused as too large before
    // anything changes. Counted raw, the previous backup would go first and
    // the copy then run out of space, leaving no backup at all.
    void aBackupThatFitsOnlyRawTouchesNothing()
    {
        FatStick::Format format;
        format.sizeMiB = 8;
        format.sectorsPerCluster = 64; // 32 KiB
        Files previous;
        for (int i = 0; i < 200; ++i)
            previous.insert(QStringLiteral("mmc/Patients/Rex/scan_%1.jpg").arg(i), noise(1000, quint32(i)));
        Files unit;
        for (int i = 0; i < 520; ++i)
            unit.insert(QStringLiteral("mmc/Patients/Bella/scan_%1.jpg").arg(i), noise(1000, quint32(1000 + i)));
        QVERIFY(prepare(format, previous, unit));
        // The vet's own file takes all but four clusters.
        struct statvfs space {
        };
        QCOMPARE(::statvfs(QFile::encodeName(stick()).constData(), &space), 0);
        QCOMPARE(quint64(space.f_frsize), quint64(32768));
        QVERIFY(space.f_bavail > 4);
        QVERIFY(writeFiles(stick(), {{QStringLiteral("own.bin"), noise(int(space.f_bavail - 4) * 32768, 9)}}));
        ::sync();
        const QStringList before = folderSnapshot(stick());

        QString message;
        QVERIFY(!backupRun(&message));
        QCOMPARE(message, kFull);
        QVERIFY(pullAndLook());
        QCOMPARE(folderSnapshot(view()), before);
    }

private:
    // What a cut run left on the medium (seen at view()): "quendal.backup"
    // is the whole previous backup or the whole new one, or, only where the
    // stick could not hold both and the run said so, absent; a run that told
    // success left the whole new one.
    void checkAWholeBackup(Room room, const QString &message, bool succeeded)
    {
        const QString backup = view() + QLatin1Char('/') + kBackup;
        const Files onTheMedium = filesBelow(backup);
        const QString what = QStringLiteral("the run said %1 \"%2\"; on the medium: %3")
                                 .arg(succeeded ? QStringLiteral("success") : QStringLiteral("failure"),
                                     QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                     QFileInfo::exists(backup) ? describe(onTheMedium) : QStringLiteral("none"));
        if (!QFileInfo::exists(backup)) {
            QVERIFY2(room == OnlyOneFits && !succeeded && message.endsWith(kNoBackupLeft), qPrintable(what));
            return;
        }
        // The new backup comes with its whole names record, which lists
        // every file it holds; the previous one (put there by hand) had
        // none.
        Files copied = onTheMedium;
        const QByteArray recordText = copied.take(StickNameRecord::fileName());
        const bool isNew = copied == backupSet(room, 2);
        if (succeeded)
            QVERIFY2(isNew, qPrintable(what));
        else
            QVERIFY2(isNew || copied == backupSet(room, 1), qPrintable(what));
        if (!isNew) {
            QVERIFY2(!onTheMedium.contains(StickNameRecord::fileName()), qPrintable(what));
            return;
        }
        const StickNameRecord record = StickNameRecord::parse(recordText);
        QVERIFY2(record.isWhole(), qPrintable(what));
        for (auto file = copied.cbegin(); file != copied.cend(); ++file)
            QVERIFY2(record.line(file.key()), qPrintable(what + QStringLiteral("; unlisted: ") + file.key()));
    }
};

int main(int argc, char **argv)
{
    const int host = FatStick::runInsideUserModeLinux(argc, argv);
    if (host >= 0)
        return host;
    QCoreApplication app(argc, argv);
    TestFatBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fatbackup.moc"
