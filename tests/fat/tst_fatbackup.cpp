// The backup on a real FAT stick: the room it needs counted as the stick
// counts it. Each case formats a fresh stick, runs the backup's own code
// onto it, cuts the stick off, and reads what reached the medium through a
// fresh mount and fsck.vfat.

#include "BackupRestoreThread.h"

#include "FatStick.h"
#include "FolderListing.h"
#include "TestDeviceRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <unistd.h>

namespace {
constexpr int kRunGuardMs = 300000;
const QString kBackup = QStringLiteral("quendal.backup");
const QString kFull = QStringLiteral("Backup/Restore files failed. Destination device ran out of space.");
using Files = QMap<QString, QByteArray>;

QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.generate() & 0xFF);
    return bytes;
}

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

    // The stick pulled now; then a look at what the medium holds, which
    // must be a sound file system.
    bool pullAndLook()
    {
        if (!m_stick.cut()) {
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

private Q_SLOTS:
    void initTestCase()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        QVERIFY(m_root->writeFile(
            QStringLiteral("/proc/self/mounts"), "/dev/root / ext4 rw 0 0\n/dev/sda1 /media/sda1 vfat rw 0 0\n"));
    }

    void cleanup()
    {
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
