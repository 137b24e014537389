// The stick handle's own writes (the log export's tree copy, the power log's
// append, the review browser's delete and rename) against the stand-in
// stick and the drive service: a link anywhere on the stick never leads to
// a file of the unit, every name written is one FAT holds, a failed copy
// leaves what was there, and a stick that is no longer there is never
// written.

#include "FileFaults.h"
#include "StickNameRecord.h"
#include "UsbDrives.h"
#include "UsbStick.h"

#include "FlushRecorder.h"
#include "FolderListing.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace {
const QString kStick = QStringLiteral("/media/sda1");
const QString kSource = QStringLiteral("/home/root/veltrin_data/.local_system");
const QString kUnit = QStringLiteral("/home/root/unit");

int stickRunsFull(FileFaults::Step step, int, const char *)
{
    return step == FileFaults::Step::Write ? ENOSPC : 0;
}
} // namespace

class TestUsbStick : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDeviceRoot> m_root;
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<UsbDrives> m_drives;

    QString host(const QString &devicePath) const { return m_root->file(devicePath); }
    QString stick(const QString &relative = QString()) const
    {
        return host(kStick) + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    bool write(const QString &hostPath, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(hostPath).absolutePath());
        QFile file(hostPath);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QByteArray read(const QString &hostPath)
    {
        QFile file(hostPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A link on the stick at relative to a file or folder of the unit.
    bool plant(const QString &relative, const QString &unitRelative = QString()) const
    {
        QDir().mkpath(QFileInfo(stick(relative)).absolutePath());
        return QFile::link(
            host(kUnit) + (unitRelative.isEmpty() ? QString() : QLatin1Char('/') + unitRelative), stick(relative));
    }
    QStringList topOfStick() const
    {
        return QDir(stick()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Two patients exported onto the stick, "Rex." as "Rex_" and Bella,
    // with the names record an export of the unit of that serial number
    // leaves ("-": of the earlier form, which names no unit); and the lines
    // of a patient Max that a PC removed since.
    bool seedRecordedPatients(const QString &unit = QStringLiteral("SN0042")) const
    {
        if (!write(stick(QStringLiteral("Patients/Rex_/S1/a.jpg")), "Rex.")
            || !write(stick(QStringLiteral("Patients/Bella/b.jpg")), "Bella"))
            return false;
        StickNameRecord record;
        if (unit != QLatin1String("-"))
            record.setUnit(unit);
        record.set(QStringLiteral("Patients"), QStringLiteral("Patients"), true);
        record.set(QStringLiteral("Patients/Rex_"), QStringLiteral("Rex."), true);
        record.set(QStringLiteral("Patients/Rex_/S1"), QStringLiteral("S1"), true);
        record.set(QStringLiteral("Patients/Rex_/S1/a.jpg"), QStringLiteral("a.jpg"), false);
        record.set(QStringLiteral("Patients/Bella"), QStringLiteral("Bella"), true);
        record.set(QStringLiteral("Patients/Bella/b.jpg"), QStringLiteral("b.jpg"), false);
        record.set(QStringLiteral("Patients/Max"), QStringLiteral("Max"), true);
        record.set(QStringLiteral("Patients/Max/a.jpg"), QStringLiteral("a.jpg"), false);
        return write(stick(StickNameRecord::fileName()), record.text());
    }
    // A record's lines: its path, "/" after a folder's, and a tab and the
    // unit's name where that differs; sorted.
    static QStringList linesOf(const StickNameRecord &record)
    {
        QStringList lines;
        for (const QString &path : record.stickPaths()) {
            const StickNameRecord::Line *line = record.line(path);
            lines << path + (line->isFolder ? QStringLiteral("/") : QString())
                    + (line->unitName == path.section(QLatin1Char('/'), -1) ? QString()
                                                                            : QLatin1Char('\t') + line->unitName);
        }
        return sorted(lines);
    }
    static QStringList sorted(QStringList lines)
    {
        lines.sort();
        return lines;
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        m_sticks = std::make_unique<sim::UsbStickSim>(m_root->path());
        QVERIFY(m_sticks->install());
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        m_drives = std::make_unique<UsbDrives>();
        QTRY_COMPARE(m_drives->usbDir(QString()), kStick);
        QVERIFY(write(host(kUnit + QStringLiteral("/settings.ini")), "[unit]\nkeep=1\n"));
        QVERIFY(write(host(kSource + QStringLiteral("/crash/core.txt")), "crash record"));
        QVERIFY(write(host(kSource + QStringLiteral("/power.log")), "power log"));
    }
    void cleanup()
    {
        FileFaults::setHook(nullptr);
        m_drives.reset();
        m_sticks.reset();
        m_root.reset();
    }

    void aHandleNamesTheDriveItWasMadeFor()
    {
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QStringLiteral("OWNER"), QStringLiteral("2222-BBBB")));
        QTRY_COMPARE(m_drives->mountedDriveNames().size(), 2);
        QCOMPARE(UsbStick::named(QString()).readOnlyPath(), QStringLiteral("/media/sdb1"));
        QCOMPARE(UsbStick::named(QStringLiteral("USBSTICK")).readOnlyPath(), kStick);
        QCOMPARE(UsbStick::named(QStringLiteral("USBSTICK")).name(), QStringLiteral("USBSTICK"));
        QCOMPARE(UsbStick::holding(QStringLiteral("/media/sdb1/a/b.jpg")).name(), QStringLiteral("USBOWNER"));
        QVERIFY(!UsbStick::named(QStringLiteral("USBOTHER")).isValid());
        QVERIFY(!UsbStick::holding(QStringLiteral("/media/sdc1/a.jpg")).isValid());
    }

    // A link at any name the tree copy touches (its temporary, the name the
    // previous copy is set aside under, the folder's own name, a file of the
    // previous copy): the unit keeps every file, and the stick holds the
    // source's tree, whole, under the folder's name and nothing beside it
    // but a link at the temporary's name, which is nothing of the copy's:
    // the copy takes another name, and leaves it where it is.
    void copyTreeReplacesTheFolderWholeAndNeverFollowsALink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("to"); // below the unit's folder
        QTest::newRow("temporary") << ".logs.tmp"
                                   << "";
        QTest::newRow("set aside") << ".logs.old"
                                   << "";
        QTest::newRow("the folder's name") << "logs"
                                           << "";
        QTest::newRow("a file of the previous copy") << "logs/power.log"
                                                     << "settings.ini";
        QTest::newRow("a folder of the previous copy") << "logs/crash"
                                                       << "";
    }
    void copyTreeReplacesTheFolderWholeAndNeverFollowsALink()
    {
        QFETCH(QString, link);
        QFETCH(QString, to);
        if (link.startsWith(QLatin1String("logs/")))
            QVERIFY(write(stick(QStringLiteral("logs/old.txt")), "an earlier export"));
        QVERIFY(plant(link, to));
        const QStringList unit = folderSnapshot(host(kUnit));
        QCOMPARE(UsbStick::named(QString()).copyTree(kSource, QStringLiteral("logs")), 0);
        QCOMPARE(folderSnapshot(host(kUnit)), unit);
        const bool stays = link == QLatin1String(".logs.tmp");
        const QStringList expected =
            stays ? QStringList{link, QStringLiteral("logs")} : QStringList{QStringLiteral("logs")};
        QCOMPARE(topOfStick(), expected);
        if (stays)
            QVERIFY(QFileInfo(stick(link)).isSymLink());
        QVERIFY(!QFileInfo(stick(QStringLiteral("logs"))).isSymLink());
        QCOMPARE(folderSnapshot(stick(QStringLiteral("logs"))), folderSnapshot(host(kSource)));
    }

    // Names as FAT holds them: refused characters and a trailing dot become
    // "_", two names FAT takes for one get numbers, and what is neither a
    // file nor a folder is left out.
    void copyTreeWritesNamesFatHolds()
    {
        QVERIFY(QDir(host(kSource)).removeRecursively());
        QVERIFY(write(host(kSource + QStringLiteral("/a:b.log")), "colon"));
        QVERIFY(write(host(kSource + QStringLiteral("/Rex./x.txt")), "dot"));
        QVERIFY(write(host(kSource + QStringLiteral("/X.log")), "upper"));
        QVERIFY(write(host(kSource + QStringLiteral("/x.log")), "lower"));
        QVERIFY(
            QFile::link(host(kUnit + QStringLiteral("/settings.ini")), host(kSource + QStringLiteral("/link.log"))));
        QCOMPARE(UsbStick::named(QString()).copyTree(kSource, QStringLiteral("logs")), 0);
        QCOMPARE(folderSnapshot(stick(QStringLiteral("logs"))),
            (QStringList{"Rex_/", "Rex_/x.txt=dot", "X.log=upper", "a_b.log=colon", "x~2.log=lower"}));
    }

    void aFailedCopyLeavesWhatWasThere()
    {
        QVERIFY(write(stick(QStringLiteral("logs/old.txt")), "an earlier export"));
        FileFaults::setHook(&stickRunsFull);
        QCOMPARE(UsbStick::named(QString()).copyTree(kSource, QStringLiteral("logs")), ENOSPC);
        QCOMPARE(topOfStick(), QStringList{QStringLiteral("logs")});
        QCOMPARE(
            folderSnapshot(stick(QStringLiteral("logs"))), QStringList{QStringLiteral("old.txt=an earlier export")});
    }

    // The header only into a new file; never through a link, to a file of
    // the unit or to where one would be made; only into a regular file.
    void appendWritesTheHeaderOnceAndNeverThroughALink_data()
    {
        QTest::addColumn<QString>("before"); // what stands at the name
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("nothing") << "" << true << QByteArray("head\nline\n");
        QTest::newRow("the log") << "file" << true << QByteArray("earlier\nline\n");
        QTest::newRow("a link to a file of the unit") << "link" << false << QByteArray();
        QTest::newRow("a link to a missing file of the unit") << "dangling" << false << QByteArray();
        QTest::newRow("a folder") << "folder" << false << QByteArray();
    }
    void appendWritesTheHeaderOnceAndNeverThroughALink()
    {
        QFETCH(QString, before);
        QFETCH(bool, ok);
        QFETCH(QByteArray, after);
        if (before == QLatin1String("file"))
            QVERIFY(write(stick(QStringLiteral("power.log")), "earlier\n"));
        else if (before == QLatin1String("link"))
            QVERIFY(plant(QStringLiteral("power.log"), QStringLiteral("settings.ini")));
        else if (before == QLatin1String("dangling"))
            QVERIFY(plant(QStringLiteral("power.log"), QStringLiteral("missing.log")));
        else if (before == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(stick(QStringLiteral("power.log"))));
        const QStringList unit = folderSnapshot(host(kUnit));
        std::optional<FlushRecorder> flushes(std::in_place);
        const int error = UsbStick::named(QString()).append(QStringLiteral("power.log"), "head\n", "line\n");
        const QList<FlushRecorder::Flush> calls = flushes->flushes();
        flushes.reset();
        QCOMPARE(error == 0, ok);
        QCOMPARE(folderSnapshot(host(kUnit)), unit);
        if (!ok)
            return;
        QCOMPARE(read(stick(QStringLiteral("power.log"))), after);
        // Each line on the medium once told written: the file itself
        // flushed, a new file's name too.
        const QString log = QFileInfo(stick(QStringLiteral("power.log"))).canonicalFilePath();
        const auto flushed = std::find_if(calls.cbegin(), calls.cend(),
            [&log](const FlushRecorder::Flush &flush) { return !flush.folder && !flush.medium && flush.path == log; });
        QVERIFY2(flushed != calls.cend(), qPrintable(log));
        const bool mediumFlushed =
            std::any_of(calls.cbegin(), calls.cend(), [](const FlushRecorder::Flush &flush) { return flush.medium; });
        QCOMPARE(mediumFlushed, before.isEmpty());
    }

    // The review browser's delete and rename on the stick: never through a
    // link on the way, a link itself removed (never what it points at), a
    // new name as FAT holds it and never one that meets another entry case
    // aside, nothing outside the stick.
    void removeAndRenameKeepToTheStick_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path"); // a device path: the entry, or the folder of a rename
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<int>("error"); // -1: any failure
        QTest::addColumn<QStringList>("visit"); // the entries of "visit" afterwards
        const QStringList all{"Other.jpg=", "inner/", "inner/unit -> UNIT", "scan.jpg="};
        QTest::newRow("remove through a link") << "remove"
                                               << "/media/sda1/linked/settings.ini"
                                               << ""
                                               << "" << -1 << all;
        QTest::newRow("remove a link") << "remove"
                                       << "/media/sda1/visit/inner/unit"
                                       << ""
                                       << "" << 0 << QStringList{"Other.jpg=", "inner/", "scan.jpg="};
        QTest::newRow("remove a folder holding a link") << "remove"
                                                        << "/media/sda1/visit/inner"
                                                        << ""
                                                        << "" << 0 << QStringList{"Other.jpg=", "scan.jpg="};
        QTest::newRow("remove the stick itself") << "remove"
                                                 << "/media/sda1"
                                                 << ""
                                                 << "" << EINVAL << all;
        QTest::newRow("remove beside the stick") << "remove"
                                                 << "/home/root/unit/settings.ini"
                                                 << ""
                                                 << "" << EINVAL << all;
        QTest::newRow("rename through a link") << "rename"
                                               << "/media/sda1/linked"
                                               << "settings.ini"
                                               << "moved.ini" << -1 << all;
        QTest::newRow("rename onto another entry, case aside") << "rename"
                                                               << "/media/sda1/visit"
                                                               << "scan.jpg"
                                                               << "other.jpg" << EEXIST << all;
        QTest::newRow("rename to a name FAT refuses")
            << "rename"
            << "/media/sda1/visit"
            << "scan.jpg"
            << "a:b." << 0 << QStringList{"Other.jpg=", "a_b_=", "inner/", "inner/unit -> UNIT"};
        QTest::newRow("rename to the backup's folder, case aside") << "rename"
                                                                   << "/media/sda1"
                                                                   << "visit"
                                                                   << "QUENDAL.BACKUP" << EPERM << all;
        QTest::newRow("rename to the previous backup's name") << "rename"
                                                              << "/media/sda1"
                                                              << "visit"
                                                              << "quendal.backup.previous" << EPERM << all;
        QTest::newRow("rename to a log export's folder") << "rename"
                                                         << "/media/sda1"
                                                         << "visit"
                                                         << "system_logs_2026_12_12" << EPERM << all;
        QTest::newRow("rename to the names record's name") << "rename"
                                                           << "/media/sda1"
                                                           << "visit"
                                                           << "Quendal-Names.txt" << EPERM << all;
        QTest::newRow("rename to the backup's name below the top")
            << "rename"
            << "/media/sda1/visit"
            << "inner"
            << "quendal.backup" << 0
            << QStringList{"Other.jpg=", "quendal.backup/", "quendal.backup/unit -> UNIT", "scan.jpg="};
        QTest::newRow("rename out of the folder") << "rename"
                                                  << "/media/sda1/visit"
                                                  << "../scan.jpg"
                                                  << "x.jpg" << EINVAL << all;
    }
    void removeAndRenameKeepToTheStick()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, newName);
        QFETCH(int, error);
        QFETCH(QStringList, visit);
        QVERIFY(write(stick(QStringLiteral("visit/scan.jpg")), ""));
        QVERIFY(write(stick(QStringLiteral("visit/Other.jpg")), ""));
        QVERIFY(plant(QStringLiteral("visit/inner/unit")));
        QVERIFY(plant(QStringLiteral("linked")));
        const QStringList unit = folderSnapshot(host(kUnit));
        const UsbStick handle = UsbStick::named(QString());
        const int got = operation == QLatin1String("remove") ? handle.remove(path) : handle.rename(path, name, newName);
        if (error < 0)
            QVERIFY(got != 0);
        else
            QCOMPARE(got, error);
        QCOMPARE(folderSnapshot(host(kUnit)), unit);
        QCOMPARE(folderSnapshot(stick(QStringLiteral("visit"))),
            visit.replaceInStrings(QStringLiteral("UNIT"), host(kUnit)));
    }

    // The review browser's rename of a patient's folder that the stick's
    // names record lists: the lines of its old name go once the stick has
    // taken the new name, never before (a rename the stick refuses leaves
    // the folder its patient's, and the next export finds it again). A line
    // of the new name, for an entry a PC removed, goes before the rename:
    // the record never speaks for the renamed folder, even where the unit
    // is cut off before it writes the record again.
    void aRenameTakesTheLinesOfTheOldNameOutOnceItIsDone_data()
    {
        QTest::addColumn<QString>("fault"); // "", "refused" (the rename), "cut" (the record's write after it)
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("patients"); // the entries of Patients afterwards
        QTest::addColumn<QStringList>("lines"); // of the record afterwards
        const QStringList bella{"Patients/", "Patients/Bella/", "Patients/Bella/b.jpg"};
        const QStringList rex{"Patients/Rex_/\tRex.", "Patients/Rex_/S1/", "Patients/Rex_/S1/a.jpg"};
        QTest::newRow("done") << "" << 0 << QStringList{"Bella", "Max"} << bella;
        QTest::newRow("refused by the stick") << "refused" << EEXIST << QStringList{"Bella", "Rex_"} << bella + rex;
        QTest::newRow("cut before the record is written again")
            << "cut" << 0 << QStringList{"Bella", "Max"} << bella + rex;
    }
    void aRenameTakesTheLinesOfTheOldNameOutOnceItIsDone()
    {
        QFETCH(QString, fault);
        QFETCH(int, error);
        QFETCH(QStringList, patients);
        QFETCH(QStringList, lines);
        QVERIFY(seedRecordedPatients());
        static bool renamed = false;
        renamed = false;
        if (fault == QLatin1String("refused")) {
            FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
                return step == FileFaults::Step::Rename && QByteArray(name) == "Rex_" ? EEXIST : 0;
            });
        } else if (fault == QLatin1String("cut")) {
            FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
                if (step == FileFaults::Step::Rename && QByteArray(name) == "Rex_")
                    renamed = true;
                return renamed && QByteArray(name).startsWith(".quendal-names.txt") ? EIO : 0;
            });
        }
        QCOMPARE(UsbStick::named(QString()).rename(
                     kStick + QStringLiteral("/Patients"), QStringLiteral("Rex_"), QStringLiteral("Max")),
            error);
        FileFaults::setHook(nullptr);
        QCOMPARE(QDir(stick(QStringLiteral("Patients"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), patients);
        const StickNameRecord record = StickNameRecord::parse(read(stick(StickNameRecord::fileName())));
        QVERIFY(record.isWhole());
        QCOMPARE(linesOf(record), sorted(lines));
    }

    // The review browser's delete of a folder the names record lists: its
    // lines, and every line below it, go first, so that a cut before the
    // removal leaves an entry that is nobody's, never a line for a name a
    // PC may give another entry; where the record cannot be written the
    // folder stays.
    void aRemovalTakesTheEntrysLinesOutFirst_data()
    {
        QTest::addColumn<bool>("recordWritable");
        QTest::newRow("removed") << true;
        QTest::newRow("the record cannot be written") << false;
    }
    void aRemovalTakesTheEntrysLinesOutFirst()
    {
        QFETCH(bool, recordWritable);
        QVERIFY(seedRecordedPatients());
        const QByteArray before = read(stick(StickNameRecord::fileName()));
        if (!recordWritable) {
            FileFaults::setHook([](FileFaults::Step, int, const char *name) {
                return name && QByteArray(name).startsWith(".quendal-names.txt") ? EIO : 0;
            });
        }
        const int error = UsbStick::named(QString()).remove(kStick + QStringLiteral("/Patients/Rex_"));
        FileFaults::setHook(nullptr);
        if (!recordWritable) {
            QCOMPARE(error, EIO);
            QCOMPARE(read(stick(QStringLiteral("Patients/Rex_/S1/a.jpg"))), QByteArray("Rex."));
            QCOMPARE(read(stick(StickNameRecord::fileName())), before);
            return;
        }
        QCOMPARE(error, 0);
        QCOMPARE(QDir(stick(QStringLiteral("Patients"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Bella")});
        const StickNameRecord record = StickNameRecord::parse(read(stick(StickNameRecord::fileName())));
        QVERIFY(record.isWhole());
        QCOMPARE(linesOf(record),
            sorted({"Patients/", "Patients/Bella/", "Patients/Bella/b.jpg", "Patients/Max/", "Patients/Max/a.jpg"}));
    }

    // The review browser's delete and rename only take lines out of the
    // record: it keeps naming the unit it named (another unit's, one that
    // did not know its serial number, or none), so that what is left stays
    // that unit's names and never becomes this unit's.
    void aDeleteOrRenameKeepsTheUnitTheRecordNames_data()
    {
        QTest::addColumn<QString>("unit"); // of the record; "-": the earlier form
        QTest::addColumn<bool>("rename"); // else a delete
        for (const QString &unit : {QStringLiteral("S2"), QString(), QStringLiteral("-")}) {
            const QByteArray of = unit.isEmpty() ? "a unit without a serial number"
                : unit == QLatin1String("-")     ? "the earlier form"
                                                 : "another unit";
            QTest::newRow("delete, " + of) << unit << false;
            QTest::newRow("rename, " + of) << unit << true;
        }
    }
    void aDeleteOrRenameKeepsTheUnitTheRecordNames()
    {
        QFETCH(QString, unit);
        QFETCH(bool, rename);
        QVERIFY(seedRecordedPatients(unit));
        const UsbStick usb = UsbStick::named(QString());
        QCOMPARE(rename
                ? usb.rename(kStick + QStringLiteral("/Patients"), QStringLiteral("Rex_"), QStringLiteral("Tom"))
                : usb.remove(kStick + QStringLiteral("/Patients/Rex_")),
            0);
        const StickNameRecord record = StickNameRecord::parse(read(stick(StickNameRecord::fileName())));
        QVERIFY(record.isWhole());
        QCOMPARE(record.unit(), unit == QLatin1String("-") ? std::nullopt : std::optional<QString>(unit));
        QCOMPARE(linesOf(record),
            sorted({"Patients/", "Patients/Bella/", "Patients/Bella/b.jpg", "Patients/Max/", "Patients/Max/a.jpg"}));
    }

    // The drive pulled and its mount folder left behind (a folder of the
    // unit's own storage now): the handle made before writes nothing there.
    void aStickNoLongerThereIsNeverWritten()
    {
        const UsbStick handle = UsbStick::named(QString());
        QVERIFY(handle.isPresent());
        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sda1")));
        QTRY_COMPARE(m_drives->usbDir(QString()), QString());
        QVERIFY(QDir().mkpath(stick(QStringLiteral("visit"))));
        QVERIFY(!handle.isPresent());
        QCOMPARE(handle.copyTree(kSource, QStringLiteral("logs")), ENODEV);
        QCOMPARE(handle.append(QStringLiteral("power.log"), "head\n", "line\n"), ENODEV);
        QCOMPARE(handle.rename(kStick, QStringLiteral("visit"), QStringLiteral("other")), ENODEV);
        QCOMPARE(handle.remove(kStick + QStringLiteral("/visit")), ENODEV);
        QCOMPARE(topOfStick(), QStringList{QStringLiteral("visit")});
    }
};

QTEST_GUILESS_MAIN(TestUsbStick)
#include "tst_usbstick.moc"
