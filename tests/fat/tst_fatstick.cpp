// The road of a stored file on a real FAT stick: when a run says it is done,
// the stick holds every name it wrote, whole, even if it is pulled (or the
// power is cut) the moment after. Each case formats a fresh stick, runs the
// front end's own code onto it, cuts the stick off, and reads what reached
// the medium through a fresh mount and fsck.vfat.

#include "BackupRestoreThread.h"
#include "BootEnvironment.h"
#include "ExportFixtures.h"
#include "TransferFiles.h"
#include "UsbDrives.h"
#include "UsbStick.h"

#include "FatStick.h"
#include "FileFaultSteps.h"
#include "FolderListing.h"
#include "StickNameRecord.h"
#include "StickNames.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cerrno>

using namespace ExportFixtures;

namespace {
const QString kStick = QStringLiteral("/media/sda1");
constexpr int kBackupGuardMs = 300000;

// The steps of a run as the fault seam sees them; the stick cut off just
// before the step numbered s_cutAt (counted from 0).
QList<FileFaults::Step> s_steps;
int s_cutAt = -1;
FatStick::Stick *s_cutting = nullptr;
bool s_cut = false;
// Cut with everything but the stick's top folder written out first.
bool s_worstOrder = false;
int cutAtStep(FileFaults::Step step, int, const char *)
{
    if (int(s_steps.size()) == s_cutAt && s_cutting)
        s_cut = s_worstOrder ? s_cutting->cutWithAllButTheTopFolderWritten() : s_cutting->cut();
    s_steps << step;
    return 0;
}

// The first flush of the whole stick once the last of six copies took its
// name fails (EIO), as a stick that fails one write.
bool s_lastRenamed = false;
bool s_flushRefused = false;
int refuseTheFlushOfTheNames(FileFaults::Step step, int, const char *name)
{
    if (step == FileFaults::Step::Rename && name && QByteArray(name) == ".scan_5.jpg.tmp")
        s_lastRenamed = true;
    if (step != FileFaults::Step::FlushMedium || !s_lastRenamed || s_flushRefused)
        return 0;
    s_flushRefused = true;
    return EIO;
}

struct Outcome {
    QList<int> statuses;
    bool success = false;
};

// The names record a run leaves for the files it placed (the unit's path
// and the stick's, below the record's folder): a line for every level, with
// the unit's name of it.
StickNameRecord recordFor(const QMap<QString, QString> &stickToUnit)
{
    StickNameRecord record;
    for (auto placed = stickToUnit.cbegin(); placed != stickToUnit.cend(); ++placed) {
        const QStringList stick = placed.key().split(QLatin1Char('/'));
        const QStringList unit = placed.value().split(QLatin1Char('/'));
        for (qsizetype i = 0; i < stick.size() && i < unit.size(); ++i)
            record.set(stick.mid(0, i + 1).join(QLatin1Char('/')), unit.at(i), i + 1 < stick.size());
    }
    return record;
}

QString describe(const StickNameRecord &record)
{
    QStringList lines;
    for (const QString &path : record.stickPaths())
        lines << path + QStringLiteral(" <- ") + record.line(path)->unitName;
    return lines.join(QStringLiteral("; "));
}
} // namespace

class TestFatStick : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<sim::UsbStickSim> m_sim;
    FatStick::Stick m_stick;
    QString m_view;

    QString host(const QString &device) const { return m_env->hostPath(device); }
    QString stickHost() const { return host(kStick); }
    // What reached the medium, relative path to bytes.
    QMap<QString, QByteArray> onTheMedium() const
    {
        QMap<QString, QByteArray> files;
        for (const QString &name : entriesBelow(m_view, QDir::Files | QDir::Hidden))
            files.insert(name, readFile(m_view + QLatin1Char('/') + name));
        return files;
    }

    // The stick pulled now; then a look at the medium.
    void pullAndLook()
    {
        QVERIFY2(m_stick.cut(), qPrintable(m_stick.error()));
        QVERIFY2(m_stick.view(m_view), qPrintable(m_stick.error()));
        const QStringList problems = m_stick.fsckProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // An export run; with stopAt, stopped as the GUI would while that file
    // (counted from 0) is copied.
    Outcome exportRun(const QStringList &files, bool dicom = false, int stopAt = -1)
    {
        TransferFiles worker(files, ExportTransfer::UsbTransfer, dicom, PacsServer::ConnectionParams());
        worker.setUsbFolder(kStick);
        Outcome outcome;
        int fileIndex = -1;
        connect(
            &worker, &TransferFiles::updateFileProgress, &worker,
            [&](int percent) {
                if (percent == 0)
                    ++fileIndex;
                else if (fileIndex == stopAt)
                    worker.stopTransfer();
            },
            Qt::DirectConnection);
        connect(
            &worker, &TransferFiles::statusUpdate, &worker, [&](int code) { outcome.statuses << code; },
            Qt::DirectConnection);
        connect(
            &worker, &TransferFiles::successDialog, &worker, [&] { outcome.success = true; }, Qt::DirectConnection);
        worker.startTransferring();
        return outcome;
    }

    bool backupRun(QString *message = nullptr)
    {
        BackupRestoreThread thread;
        thread.setData(host(QStringLiteral("/tmp/backup")), stickHost() + QStringLiteral("/quendal.backup/"), true);
        thread.start();
        if (!thread.wait(kBackupGuardMs))
            return false;
        QString text;
        const bool ok = thread.exitSuccessful(text);
        if (message)
            *message = text;
        return ok;
    }

    // Six stored images of Rex, their bytes by seed.
    QStringList sixImages(quint32 seed)
    {
        QStringList files;
        for (int i = 0; i < 6; ++i) {
            files << m_env->dataPath(QStringLiteral("Patients/Rex/S1/scan_%1.jpg").arg(i));
            writeFile(host(files.last()), noise(150000 + 1000 * i, seed + quint32(i)));
        }
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<Environment>();
        QVERIFY(m_env->ready());
        m_sim = std::make_unique<sim::UsbStickSim>(m_env->root().path());
        QVERIFY(m_sim->install());
        m_view = m_env->root().path() + QStringLiteral("/view");
    }

    void init()
    {
        m_sim->unplug(QStringLiteral("/dev/sda1"));
        QVERIFY(m_sim->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        QVERIFY2(m_stick.insert(stickHost()), qPrintable(m_stick.error()));
        QDir(host(QStringLiteral("/home/root/veltrin_data"))).removeRecursively();
        QDir(host(QStringLiteral("/tmp/backup"))).removeRecursively();
    }

    void cleanup()
    {
        m_stick.closeView();
        m_stick.remove();
    }

    // Every name the rule gives is held by FAT as it is, each its own entry;
    // the unit's names themselves are not (refused, cut short or merged).
    void whatTheRuleGivesFatHoldsAsItIs()
    {
        const QStringList unitNames{QStringLiteral("Zoe 1/2 \\ x^y"), QStringLiteral("a\"b*c:d<e>f?g|h"),
            QStringLiteral("Rex."), QStringLiteral("Tom..."), QStringLiteral("Max "), QStringLiteral("Süßer Hund"),
            QStringLiteral(" Dr. No .x"), QStringLiteral("tab\there")};
        QStringList expected;
        for (const QString &unit : unitNames) {
            const QString name = StickNames::stickName(unit);
            expected << name;
            QFile file(stickHost() + QLatin1Char('/') + name);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name + QStringLiteral(": ") + file.errorString()));
        }
        expected.sort();
        QStringList held = QDir(stickHost()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        held.sort();
        QCOMPARE(held, expected);
        // What the rule is for: FAT takes "Rex." as "Rex" and refuses "Max ".
        QFile dotted(stickHost() + QStringLiteral("/Rex."));
        QVERIFY(dotted.open(QIODevice::WriteOnly));
        dotted.close();
        QVERIFY(QDir(stickHost()).entryList(QDir::Files).contains(QStringLiteral("Rex")));
        QFile blank(stickHost() + QStringLiteral("/Max "));
        QVERIFY(!blank.open(QIODevice::WriteOnly));
    }

    // Names of the unit that FAT cannot hold, or holds as one: each file of
    // an export or a backup under a name of its own on the stick, the
    // patients apart, the bytes whole, the run a success. An earlier run's
    // files stay where they were.
    void namesThatMeetOnFatStayApart_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QStringList>("earlier"); // exported first, in a run of their own
        QTest::addColumn<QStringList>("files"); // below the internal storage (backup: below its source)
        // Below the stick (backup: below quendal.backup). An export names in
        // the order of its files; a backup in the order of its paths, so
        // that a backup of the same storage names the same way every time.
        QTest::addColumn<QStringList>("expected");
        const QString kRex = QStringLiteral("Patients/Rex/S1/a.jpg");
        QTest::newRow("two patients that differ in case")
            << false << QStringList() << QStringList{kRex, QStringLiteral("Patients/REX/S1/A.jpg")}
            << QStringList{kRex, QStringLiteral("Patients/REX~2/S1/A.jpg")};
        QTest::newRow("the second patient in a run of its own")
            << false << QStringList{kRex} << QStringList{QStringLiteral("Patients/REX/S1/b.jpg")}
            << QStringList{QStringLiteral("Patients/REX~2/S1/b.jpg")};
        QTest::newRow("both again, over the earlier files")
            << false << QStringList{kRex, QStringLiteral("Patients/REX/S1/A.jpg")}
            << QStringList{kRex, QStringLiteral("Patients/REX/S1/A.jpg")}
            << QStringList{kRex, QStringLiteral("Patients/REX~2/S1/A.jpg")};
        QTest::newRow("trailing dots and characters FAT refuses")
            << false << QStringList()
            << QStringList{kRex, QStringLiteral("Patients/Rex./S1/a.jpg"), QStringLiteral("Patients/Tom.../S1/a.jpg"),
                   QStringLiteral("Patients/Rex_/S1/a.jpg"), QStringLiteral("Patients/Zoe: \"1?\"/S1/a.jpg")}
            << QStringList{kRex, QStringLiteral("Patients/Rex_/S1/a.jpg"), QStringLiteral("Patients/Tom___/S1/a.jpg"),
                   QStringLiteral("Patients/Rex_~2/S1/a.jpg"),
                   QStringLiteral("Patients/Zoe:_\"1?\"/S1/a.jpg")
                       .replace(QLatin1Char(':'), QLatin1Char('_'))
                       .replace(QLatin1Char('"'), QLatin1Char('_'))
                       .replace(QLatin1Char('?'), QLatin1Char('_'))};
        QTest::newRow("a backup's patients")
            << true << QStringList()
            << QStringList{QStringLiteral("mmc/Patients/Rex/a.jpg"), QStringLiteral("mmc/Patients/REX/a.jpg"),
                   QStringLiteral("mmc/Patients/Rex./a.jpg"), QStringLiteral("mmc/Patients/Max /a.jpg"),
                   QStringLiteral("mmc/Patients/Max/A.JPG"), QStringLiteral("mmc/Patients/Max/a.jpg")}
            << QStringList{QStringLiteral("mmc/Patients/Rex~2/a.jpg"), QStringLiteral("mmc/Patients/REX/a.jpg"),
                   QStringLiteral("mmc/Patients/Rex_/a.jpg"), QStringLiteral("mmc/Patients/Max_/a.jpg"),
                   QStringLiteral("mmc/Patients/Max/A.JPG"), QStringLiteral("mmc/Patients/Max/a~2.jpg")};
    }
    void namesThatMeetOnFatStayApart()
    {
        QFETCH(bool, backup);
        QFETCH(QStringList, earlier);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        const auto store = [&](const QStringList &relative, quint32 seed) {
            QStringList paths;
            for (const QString &name : relative) {
                paths << (backup ? QStringLiteral("/tmp/backup/") + name : m_env->dataPath(name));
                writeFile(host(paths.last()), noise(20000, seed++));
            }
            return paths;
        };
        QMap<QString, QByteArray> wanted;
        // Stick path to unit path, below the record's folder.
        QMap<QString, QString> placed;
        if (!earlier.isEmpty()) {
            const QStringList paths = store(earlier, 500);
            QVERIFY(exportRun(paths).success);
            // Named as in the run that follows where it has them too.
            for (int i = 0; i < paths.size(); ++i) {
                const qsizetype again = files.indexOf(earlier.at(i));
                const QString name = again >= 0 ? expected.at(again) : earlier.at(i);
                wanted.insert(name, readFile(host(paths.at(i))));
                placed.insert(name, earlier.at(i));
            }
        }
        const QStringList paths = store(files, 600);
        for (int i = 0; i < paths.size(); ++i) {
            wanted.insert(
                (backup ? QStringLiteral("quendal.backup/") : QString()) + expected.at(i), readFile(host(paths.at(i))));
            placed.insert(expected.at(i), files.at(i));
        }
        if (backup) {
            QString message;
            QVERIFY2(backupRun(&message), qPrintable(message));
        } else {
            QVERIFY(exportRun(paths).success);
        }
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        // The record of the names that are not the unit's own, beside the
        // files.
        const QString recordPath =
            (backup ? QStringLiteral("quendal.backup/") : QString()) + StickNameRecord::fileName();
        const StickNameRecord record = StickNameRecord::parse(medium.take(recordPath));
        QVERIFY2(record == recordFor(placed),
            qPrintable(describe(record) + QStringLiteral(" / ") + describe(recordFor(placed))));
        QCOMPARE(medium.keys(), wanted.keys());
        for (auto file = wanted.cbegin(); file != wanted.cend(); ++file)
            QVERIFY2(medium.value(file.key()) == file.value(), qPrintable(file.key()));
    }

    // Names the stick answers to although no listing shows them (the short
    // aliases FAT gives long names, "REX~2" for a PC's "Re x"), and names
    // that meet across runs: no export ever writes into another entry's
    // folder or over another entry's file, and each export finds its own
    // again. The PC's files keep their bytes.
    void namesStayApartOnFatAcrossRunsAndAliases_data()
    {
        QTest::addColumn<QStringList>("pcMade"); // files a PC wrote first
        QTest::addColumn<QList<QStringList>>("runs"); // exports, one after the other
        QTest::addColumn<QStringList>("expected"); // "stick path=unit path" of every exported file at the end
        QTest::newRow("aliases of a PC's folders")
            << QStringList{"Patients/R ex/S1/x.jpg", "Patients/Re x/S1/A.jpg"}
            << QList<QStringList>{{"Patients/Rex/S1/a.jpg", "Patients/REX/S1/A.jpg"}}
            << QStringList{
                   "Patients/Rex/S1/a.jpg=Patients/Rex/S1/a.jpg", "Patients/REX~3/S1/A.jpg=Patients/REX/S1/A.jpg"};
        QTest::newRow("aliases of a PC's files")
            << QStringList{"Unassigned/s can.jpg", "Unassigned/sca n.jpg"}
            << QList<QStringList>{{"Unassigned/scan.jpg", "Unassigned/SCAN.jpg"}}
            << QStringList{"Unassigned/scan.jpg=Unassigned/scan.jpg", "Unassigned/SCAN~3.jpg=Unassigned/SCAN.jpg"};
        QTest::newRow("Rex. then Rex_, then both")
            << QStringList()
            << QList<QStringList>{{"Patients/Rex./S1/a.jpg"}, {"Patients/Rex_/S1/a.jpg"},
                   {"Patients/Rex_/S1/a.jpg", "Patients/Rex./S1/a.jpg"}}
            << QStringList{
                   "Patients/Rex_/S1/a.jpg=Patients/Rex./S1/a.jpg", "Patients/Rex_~2/S1/a.jpg=Patients/Rex_/S1/a.jpg"};
        QTest::newRow("Rex? then Rex*") << QStringList()
                                        << QList<QStringList>{{"Patients/Rex?/S1/a.jpg"}, {"Patients/Rex*/S1/a.jpg"}}
                                        << QStringList{"Patients/Rex_/S1/a.jpg=Patients/Rex?/S1/a.jpg",
                                               "Patients/Rex_~2/S1/a.jpg=Patients/Rex*/S1/a.jpg"};
        QTest::newRow("Rex Smith then Rex_Smith")
            << QStringList() << QList<QStringList>{{"Patients/Rex Smith/S1/a.jpg"}, {"Patients/Rex_Smith/S1/a.jpg"}}
            << QStringList{"Patients/Rex_Smith/S1/a.jpg=Patients/Rex Smith/S1/a.jpg",
                   "Patients/Rex_Smith~2/S1/a.jpg=Patients/Rex_Smith/S1/a.jpg"};
    }
    void namesStayApartOnFatAcrossRunsAndAliases()
    {
        QFETCH(QStringList, pcMade);
        QFETCH(QList<QStringList>, runs);
        QFETCH(QStringList, expected);
        QMap<QString, QByteArray> wanted;
        quint32 seed = 700;
        for (const QString &path : pcMade) {
            wanted.insert(path, noise(3000, seed++));
            QVERIFY(writeFile(stickHost() + QLatin1Char('/') + path, wanted.value(path)));
        }
        QMap<QString, QByteArray> latest;
        for (const QStringList &run : std::as_const(runs)) {
            QStringList paths;
            for (const QString &relative : run) {
                paths << m_env->dataPath(relative);
                latest.insert(relative, noise(20000, seed++));
                QVERIFY(writeFile(host(paths.last()), latest.value(relative)));
            }
            QVERIFY2(exportRun(paths).success, qPrintable(run.join(QLatin1Char(' '))));
        }
        QMap<QString, QString> placed;
        for (const QString &pair : expected) {
            const QString stick = pair.section(QLatin1Char('='), 0, 0);
            placed.insert(stick, pair.section(QLatin1Char('='), 1));
            wanted.insert(stick, latest.value(placed.value(stick)));
        }
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        const StickNameRecord record = StickNameRecord::parse(medium.take(StickNameRecord::fileName()));
        QVERIFY2(record == recordFor(placed),
            qPrintable(describe(record) + QStringLiteral(" / ") + describe(recordFor(placed))));
        QCOMPARE(medium.keys(), wanted.keys());
        for (auto file = wanted.cbegin(); file != wanted.cend(); ++file)
            QVERIFY2(medium.value(file.key()) == file.value(), qPrintable(file.key()));
    }

    // The unit's comparison of names is the one of the stick as the unit
    // mounts it: two names are one entry on the medium exactly when
    // StickNames says so.
    void theUnitComparesNamesAsTheStickDoes_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("case") << "Rex_"
                              << "rex_";
        QTest::newRow("case of an extension") << "a.JPG"
                                              << "A.jpg";
        QTest::newRow("a trailing dot") << "Tom."
                                        << "tom";
        QTest::newRow("accented capitals") << QStringLiteral("ZOÉ_") << QStringLiteral("Zoé_");
        QTest::newRow("accented capitals of a file") << QStringLiteral("É.jpg") << QStringLiteral("é.jpg");
        QTest::newRow("sharp s") << QStringLiteral("Süß") << QStringLiteral("SÜSS");
        QTest::newRow("a dotted capital I") << QStringLiteral("İzmir") << QStringLiteral("izmir");
        QTest::newRow("a blank and a line") << "Rex Max"
                                            << "Rex_Max";
    }
    void theUnitComparesNamesAsTheStickDoes()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const QString folder = stickHost() + QStringLiteral("/pair");
        QVERIFY(QDir().mkpath(folder));
        QFile a(folder + QLatin1Char('/') + first);
        QVERIFY2(a.open(QIODevice::NewOnly), qPrintable(a.errorString()));
        a.close();
        QFile b(folder + QLatin1Char('/') + second);
        const bool oneEntry = !b.open(QIODevice::NewOnly);
        QCOMPARE(StickNames::same(first, second), oneEntry);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), oneEntry ? 1 : 2);
    }

    // A PC that changes only the case of a patient's folder (in place, as
    // Windows does) leaves that patient's folder: its next export goes
    // there, and the patient of the new spelling gets a folder of its own.
    // Both images stay whole, each patient's in its own folder.
    void aNewCaseOfAFolderIsStillItsPatients()
    {
        const QString rexDot = m_env->dataPath(QStringLiteral("Patients/Rex./S1/a.jpg"));
        const QString rexUnder = m_env->dataPath(QStringLiteral("Patients/rex_/S1/a.jpg"));
        QVERIFY(writeFile(host(rexDot), noise(30000, 41)));
        QVERIFY(writeFile(host(rexUnder), noise(31000, 42)));
        QVERIFY(exportRun({rexDot}).success);
        // Through a hidden name: the stick takes a new case of an entry's
        // own name for no change at all.
        QVERIFY(QFile::rename(
            stickHost() + QStringLiteral("/Patients/Rex_"), stickHost() + QStringLiteral("/Patients/.x")));
        QVERIFY(QFile::rename(
            stickHost() + QStringLiteral("/Patients/.x"), stickHost() + QStringLiteral("/Patients/rex_")));
        QVERIFY(writeFile(host(rexDot), noise(30000, 43)));
        QVERIFY(exportRun({rexDot}).success);
        QVERIFY(exportRun({rexUnder}).success);
        pullAndLook();
        const QMap<QString, QByteArray> medium = onTheMedium();
        QCOMPARE(medium.value(QStringLiteral("Patients/rex_/S1/a.jpg")), noise(30000, 43));
        QCOMPARE(medium.value(QStringLiteral("Patients/rex_~2/S1/a.jpg")), noise(31000, 42));
        QCOMPARE(medium.size(), 3);
    }

    // A PC's "ZOÉ_" beside the unit's "Zoé_" (two entries on the stick),
    // later removed again: the record keeps "Zoé_" as Zoé.'s all along, so
    // the unit's patient "Zoé_" never takes it, and Zoé.'s image stays.
    void aNameOfAnotherCaseOutsideAsciiIsAnotherEntry()
    {
        const QString zoeDot = m_env->dataPath(QStringLiteral("Patients/Zoé./S1/a.jpg"));
        const QString zoeUnder = m_env->dataPath(QStringLiteral("Patients/Zoé_/S1/a.jpg"));
        const QString tom = m_env->dataPath(QStringLiteral("Patients/Tom/S1/t.jpg"));
        QVERIFY(writeFile(host(zoeDot), noise(30000, 44)));
        QVERIFY(writeFile(host(zoeUnder), noise(31000, 45)));
        QVERIFY(writeFile(host(tom), noise(32000, 46)));
        QVERIFY(exportRun({zoeDot}).success);
        const QString pcs = stickHost() + QStringLiteral("/Patients/ZOÉ_");
        QVERIFY(writeFile(pcs + QStringLiteral("/notes.txt"), "a PC's"));
        QCOMPARE(
            QDir(stickHost() + QStringLiteral("/Patients")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
        QVERIFY(exportRun({tom}).success); // a run that looks at the folder meanwhile
        QVERIFY(QDir(pcs).removeRecursively());
        QVERIFY(exportRun({zoeUnder}).success);
        QVERIFY(exportRun({zoeDot}).success);
        pullAndLook();
        const QMap<QString, QByteArray> medium = onTheMedium();
        QCOMPARE(medium.value(QStringLiteral("Patients/Zoé_/S1/a.jpg")), noise(30000, 44));
        QCOMPARE(medium.value(QStringLiteral("Patients/Zoé_~2/S1/a.jpg")), noise(31000, 45));
    }

    // The review browser's rename of a patient's folder on the stick: to a
    // new case of its name the folder stays that patient's; to another name
    // it is nobody's from then on, even where it takes the name of a patient
    // whose folder the record still lists (a PC removed it, and no export
    // looked since). Either way no later export puts another patient's
    // image into it, nor over its image.
    void theUnitsRenamesOnTheStickKeepTheRecordTrue_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("other"); // the unit's patient of that name
        QTest::addColumn<bool>("otherFirst"); // exported first, its folder then removed by a PC
        QTest::addColumn<QString>("rexGoes"); // where Rex.'s next export goes
        QTest::addColumn<bool>("firstKept"); // Rex.'s first image stays where it was
        QTest::newRow("another case") << "rex_"
                                      << "rex_" << false << "Patients/rex_/S1/a.jpg" << false;
        QTest::newRow("another patient's name") << "Max"
                                                << "Max" << true << "Patients/Rex_/S1/a.jpg" << true;
    }
    void theUnitsRenamesOnTheStickKeepTheRecordTrue()
    {
        QFETCH(QString, newName);
        QFETCH(QString, other);
        QFETCH(bool, otherFirst);
        QFETCH(QString, rexGoes);
        QFETCH(bool, firstKept);
        const UsbDrives drives;
        QTRY_COMPARE(drives.usbDir(QString()), kStick);
        const QString rexDot = m_env->dataPath(QStringLiteral("Patients/Rex./S1/a.jpg"));
        const QString theOther = m_env->dataPath(QStringLiteral("Patients/%1/S1/a.jpg").arg(other));
        QVERIFY(writeFile(host(rexDot), noise(30000, 47)));
        QVERIFY(writeFile(host(theOther), noise(31000, 48)));
        QVERIFY(exportRun({rexDot}).success);
        if (otherFirst) {
            QVERIFY(exportRun({theOther}).success);
            QVERIFY(QDir(stickHost() + QStringLiteral("/Patients/") + other).removeRecursively());
        }
        QCOMPARE(
            UsbStick::named(QString()).rename(kStick + QStringLiteral("/Patients"), QStringLiteral("Rex_"), newName),
            0);
        QVERIFY(writeFile(host(rexDot), noise(30000, 49)));
        QVERIFY(exportRun({rexDot}).success);
        QVERIFY(exportRun({theOther}).success);
        pullAndLook();
        const QMap<QString, QByteArray> medium = onTheMedium();
        QCOMPARE(medium.value(rexGoes), noise(30000, 49));
        if (firstKept)
            QVERIFY(medium.values().contains(noise(30000, 47)));
        // The other patient in a folder of its own, beside nothing of Rex.'s.
        QStringList otherAt;
        for (auto file = medium.cbegin(); file != medium.cend(); ++file) {
            if (file.value() == noise(31000, 48))
                otherAt << file.key();
        }
        QCOMPARE(otherAt.size(), 1);
        const QString folder = QFileInfo(otherAt.first()).path();
        for (auto file = medium.cbegin(); file != medium.cend(); ++file)
            QVERIFY2(QFileInfo(file.key()).path() != folder || file.key() == otherAt.first(),
                qPrintable(file.key() + QStringLiteral(" beside ") + otherAt.first()));
    }

    // A rename FAT itself refuses: the new name is the short "8.3" alias of
    // a PC's folder, which no listing shows. The folder keeps its name and
    // stays its patient's: the next export of Rex. replaces its image there
    // and makes no second folder.
    void aRenameFatRefusesLeavesTheFolderItsPatients()
    {
        const UsbDrives drives;
        QTRY_COMPARE(drives.usbDir(QString()), kStick);
        const QString rexDot = m_env->dataPath(QStringLiteral("Patients/Rex./S1/a.jpg"));
        QVERIFY(writeFile(host(rexDot), noise(30000, 50)));
        QVERIFY(exportRun({rexDot}).success);
        QVERIFY(writeFile(stickHost() + QStringLiteral("/Patients/Re x/notes.jpg"), noise(1000, 51)));
        QVERIFY(QFileInfo::exists(stickHost() + QStringLiteral("/Patients/REX~1")));
        QCOMPARE(UsbStick::named(QString()).rename(
                     kStick + QStringLiteral("/Patients"), QStringLiteral("Rex_"), QStringLiteral("REX~1")),
            EEXIST);
        QVERIFY(writeFile(host(rexDot), noise(30000, 52)));
        QVERIFY(exportRun({rexDot}).success);
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        medium.remove(StickNameRecord::fileName());
        QCOMPARE(medium.keys(), (QStringList{"Patients/Re x/notes.jpg", "Patients/Rex_/S1/a.jpg"}));
        QVERIFY(medium.value(QStringLiteral("Patients/Rex_/S1/a.jpg")) == noise(30000, 52));
        QVERIFY(medium.value(QStringLiteral("Patients/Re x/notes.jpg")) == noise(1000, 51));
    }

    // A run stopped part-way and a run that fails once it has changed the
    // record each put the record right again at their end, and the stick
    // pulled right after holds a sound file system: no space lost to the
    // record they replaced.
    void aRunEndedEarlyLeavesNoSpaceLost_data()
    {
        QTest::addColumn<bool>("stopped"); // else failed
        QTest::newRow("stopped") << true;
        QTest::newRow("failed") << false;
    }
    void aRunEndedEarlyLeavesNoSpaceLost()
    {
        QFETCH(bool, stopped);
        // Names that differ from the unit's on the stick: the record has
        // lines to change in any form of it.
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << m_env->dataPath(QStringLiteral("Patients/Rex./S1/scan %1.jpg").arg(i));
            QVERIFY(writeFile(host(files.last()), noise(150000 + 1000 * i, 50 + quint32(i))));
        }
        QVERIFY(exportRun(files.mid(0, 1)).success);
        for (int i = 0; i < 3; ++i)
            QVERIFY(writeFile(host(files.at(i)), noise(160000 + 1000 * i, 60 + quint32(i))));
        if (!stopped) {
            FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
                return step == FileFaults::Step::Rename && name && QByteArray(name) == ".scan_2.jpg.tmp" ? EIO : 0;
            });
        }
        const Outcome outcome = exportRun(files, false, stopped ? 1 : -1);
        FileFaults::setHook(nullptr);
        QVERIFY(!outcome.success);
        pullAndLook();
    }

    // The power log appended line by line onto the stick, which is pulled
    // right after the last: every line is on the medium.
    void everyAppendedLineIsOnTheStick()
    {
        const UsbDrives drives;
        QTRY_COMPARE(drives.usbDir(QString()), kStick);
        const UsbStick stick = UsbStick::named(QString());
        QByteArray lines;
        for (int i = 0; i < 3; ++i) {
            const QByteArray line =
                QByteArray("12:0") + QByteArray::number(i) + " battery 8" + QByteArray::number(i) + "%\n";
            QCOMPARE(stick.append(QStringLiteral("power.log"), "time level\n", line), 0);
            lines += line;
        }
        pullAndLook();
        QCOMPARE(onTheMedium().value(QStringLiteral("power.log")), QByteArray("time level\n") + lines);
    }

    // "Transferred 6 file(s) to USB.", and the stick pulled at once: the six
    // names hold the six images.
    void anExportIsOnTheStickWhenItSaysSo()
    {
        const QStringList files = sixImages(1);
        const Outcome outcome = exportRun(files);
        QVERIFY(outcome.success);
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        QVERIFY(StickNameRecord::parse(medium.take(StickNameRecord::fileName())).isWhole());
        QCOMPARE(medium.size(), files.size());
        for (const QString &file : files) {
            const QString name = QStringLiteral("Patients/Rex/S1/") + QFileInfo(file).fileName();
            QVERIFY2(medium.contains(name), qPrintable(QStringList(medium.keys()).join(QLatin1Char(' '))));
            QVERIFY2(medium.value(name) == readFile(host(file)), qPrintable(name));
        }
    }

    // An export over the files of an earlier one: each name holds the new
    // file, whole, and nothing points at freed space.
    void anExportOverEarlierFilesIsOnTheStickWhenItSaysSo()
    {
        QVERIFY(exportRun(sixImages(10)).success);
        const QStringList files = sixImages(20);
        QVERIFY(exportRun(files).success);
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        medium.remove(StickNameRecord::fileName());
        QCOMPARE(medium.size(), files.size());
        for (const QString &file : files) {
            const QString name = QStringLiteral("Patients/Rex/S1/") + QFileInfo(file).fileName();
            QVERIFY2(medium.value(name) == readFile(host(file)), qPrintable(name));
        }
    }

    // The same for DICOM files, which are built on the unit's own storage
    // and copied onto the stick by the same road.
    void aDicomExportIsOnTheStickWhenItSaysSo()
    {
        const QString image = m_env->dataPath(QStringLiteral("Patients/Bella/S1/scan_0001.jpg"));
        QVERIFY(makeJpeg(host(image), bellaRecord()));
        QVERIFY(exportRun({image}, true).success);
        pullAndLook();
        const QByteArray dicom = onTheMedium().value(QStringLiteral("Patients/Bella/S1/scan_0001.dcm"));
        QVERIFY(dicom.size() > 1000);
        QCOMPARE(dicom.mid(128, 4), QByteArray("DICM"));
    }

    // A flock's session exported as DICOM, the stick pulled when the run
    // says it is done: its image and clip are DICOM files on the medium, its
    // counts beside them as the unit holds them.
    void aSessionsDicomExportHoldsItsCountsAsTheyAre()
    {
        const QString folder = QStringLiteral("Patients/SCHAFHERDE TALWEIDE/2026Mar05_14.30/");
        const QString image = m_env->dataPath(folder + QStringLiteral("ewe_0001.jpg"));
        const QString counts = m_env->dataPath(folder + QStringLiteral("Sheep.csv"));
        const QString clip = m_env->dataPath(folder + QStringLiteral("ewe_0002.mp4"));
        QVERIFY(makeJpeg(host(image), bellaRecord()));
        QVERIFY(makeClip(host(clip), "mp4", bellaRecord()));
        const QByteArray results = "ZOL Sheep Workflow Results\nVet,2026Mar05_14.30,SCHAFHERDE TALWEIDE\n\n"
                                   "Empty,One,Two\n1,5,3\n";
        QVERIFY(writeFile(host(counts), results));
        const Outcome outcome = exportRun({image, counts, clip}, true);
        QVERIFY(outcome.success);
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        QVERIFY(StickNameRecord::parse(medium.take(StickNameRecord::fileName())).isWhole());
        const QString onStick = QStringLiteral("Patients/SCHAFHERDE_TALWEIDE/2026Mar05_14.30/");
        QCOMPARE(medium.keys(),
            (QStringList{onStick + QStringLiteral("Sheep.csv"), onStick + QStringLiteral("ewe_0001.dcm"),
                onStick + QStringLiteral("ewe_0002.dcm")}));
        QCOMPARE(medium.value(onStick + QStringLiteral("Sheep.csv")), results);
        for (const QString &dicom : {QStringLiteral("ewe_0001.dcm"), QStringLiteral("ewe_0002.dcm")})
            QCOMPARE(medium.value(onStick + dicom).mid(128, 4), QByteArray("DICM"));
    }

    // An export over three earlier files with the stick pulled (or the power
    // cut) before any one of its steps: each name on the medium holds its
    // earlier file or its new one, whole, and a run that said it was done
    // left every new one. The steps cut at: each kind's first and last.
    void anExportCutAtAnyStepLeavesEachNameWholeOldOrNew()
    {
        QStringList files;
        for (int i = 0; i < 3; ++i)
            files << m_env->dataPath(QStringLiteral("Patients/Rex/S%1/scan_%2.jpg").arg(i / 2).arg(i));
        const auto store = [&](quint32 seed) {
            QMap<QString, QByteArray> bytes;
            for (int i = 0; i < files.size(); ++i) {
                const QByteArray content = noise(90000 + 7000 * i, seed + quint32(i));
                writeFile(host(files.at(i)), content);
                bytes.insert(files.at(i).mid(files.at(i).indexOf(QStringLiteral("Patients/"))), content);
            }
            return bytes;
        };
        // The steps of the run, counted once on a stick left alone.
        s_steps.clear();
        s_cutAt = -1;
        FileFaults::setHook(&cutAtStep);
        store(1);
        QVERIFY(exportRun(files).success);
        const qsizetype firstRun = s_steps.size();
        QVERIFY(exportRun(files).success);
        FileFaults::setHook(nullptr);
        const QList<FileFaults::Step> run = s_steps.mid(firstRun);
        QVERIFY(!run.isEmpty());
        QList<int> cuts;
        for (const FileFaults::Step kind : run) {
            const int first = int(run.indexOf(kind));
            const int last = int(run.lastIndexOf(kind));
            if (!cuts.contains(first))
                cuts << first;
            if (!cuts.contains(last))
                cuts << last;
        }
        std::sort(cuts.begin(), cuts.end());
        for (const int cut : std::as_const(cuts)) {
            const QString at = QStringLiteral("cut before step %1 of %2 (%3)")
                                   .arg(cut)
                                   .arg(run.size())
                                   .arg(QLatin1String(stepName(run.at(cut))));
            cleanup();
            init();
            const QMap<QString, QByteArray> earlier = store(10);
            QVERIFY2(exportRun(files).success, qPrintable(at));
            const QMap<QString, QByteArray> newer = store(20);
            s_steps.clear();
            s_cutAt = cut;
            s_cutting = &m_stick;
            s_cut = false;
            FileFaults::setHook(&cutAtStep);
            const bool success = exportRun(files).success;
            FileFaults::setHook(nullptr);
            s_cutting = nullptr;
            QVERIFY2(s_cut, qPrintable(at));
            QVERIFY2(m_stick.view(m_view), qPrintable(m_stick.error()));
            const QMap<QString, QByteArray> medium = onTheMedium();
            for (auto name = newer.cbegin(); name != newer.cend(); ++name) {
                const QByteArray held = medium.value(name.key());
                QVERIFY2(held == name.value() || (!success && held == earlier.value(name.key())),
                    qPrintable(
                        QStringLiteral("%1: %2 holds %3 bytes, %4")
                            .arg(at, name.key())
                            .arg(held.size())
                            .arg(success ? QStringLiteral("after a success") : QStringLiteral("after a failure"))));
            }
        }
    }

    // An export whose names need the names record, over an earlier one that
    // left a record, with the stick cut before each of its steps after the
    // kernel wrote out everything but the stick's top folder (where the
    // record lies; FAT16): the medium never holds a name of the unit that
    // its record does not explain, every file there is one the unit
    // exported, under the name the record gives it, and no entry stands on
    // space the medium calls free. The run's own flush after the cut fails,
    // as after a pull: it never says it is done.
    void anExportCutInTheWorstWriteOrderLeavesEveryNameExplained()
    {
        FatStick::Format fat16;
        fat16.fatBits = 16;
        const QString earlier = QStringLiteral("Patients/Rex./S1/a.jpg");
        const QStringList files{
            QStringLiteral("Patients/Rex_/S1/b.jpg"), QStringLiteral("Unassigned/c d.jpg"), earlier};
        QMap<QString, QList<QByteArray>> versions; // unit path, its bytes in each run
        const auto store = [&](const QStringList &relative, quint32 seed) {
            QStringList paths;
            for (const QString &name : relative) {
                paths << m_env->dataPath(name);
                versions[name] << noise(30000 + int(seed % 7) * 1000, seed);
                writeFile(host(paths.last()), versions[name].last());
                ++seed;
            }
            return paths;
        };
        const auto prepare = [&]() {
            cleanup();
            QDir(host(QStringLiteral("/home/root/veltrin_data"))).removeRecursively();
            versions.clear();
            if (!m_stick.insert(stickHost(), fat16))
                return false;
            // The unit holds both patients from the start.
            store(files, 800);
            return exportRun({m_env->dataPath(earlier)}).success;
        };
        // The steps of the run, counted once on a stick left alone.
        QVERIFY2(prepare(), qPrintable(m_stick.error()));
        s_steps.clear();
        s_cutAt = -1;
        FileFaults::setHook(&cutAtStep);
        QVERIFY(exportRun(store(files, 900)).success);
        FileFaults::setHook(nullptr);
        const QList<FileFaults::Step> run = s_steps;
        QList<int> cuts;
        for (int i = 0; i < run.size(); ++i) {
            const FileFaults::Step kind = run.at(i);
            const bool block = kind == FileFaults::Step::Read || kind == FileFaults::Step::Write;
            if (!block || i == run.indexOf(kind) || i == run.lastIndexOf(kind))
                cuts << i;
        }
        for (const int cut : std::as_const(cuts)) {
            const QString at = QStringLiteral("cut before step %1 of %2 (%3)")
                                   .arg(cut)
                                   .arg(run.size())
                                   .arg(QLatin1String(stepName(run.at(cut))));
            QVERIFY2(prepare(), qPrintable(at));
            const QStringList paths = store(files, 1000 + quint32(cut) * 10);
            s_steps.clear();
            s_cutAt = cut;
            s_cutting = &m_stick;
            s_worstOrder = true;
            s_cut = false;
            FileFaults::setHook(&cutAtStep);
            const bool success = exportRun(paths).success;
            FileFaults::setHook(nullptr);
            s_cutting = nullptr;
            s_worstOrder = false;
            QVERIFY2(s_cut, qPrintable(at + QStringLiteral(": ") + m_stick.error()));
            QVERIFY2(!success, qPrintable(at));
            QVERIFY2(m_stick.view(m_view), qPrintable(m_stick.error()));
            const QStringList problems = m_stick.fsckProblems(FatStick::Stick::LostClustersAllowed);
            QVERIFY2(problems.isEmpty(), qPrintable(at + QStringLiteral(": ") + problems.join(QLatin1Char('\n'))));
            QMap<QString, QByteArray> medium = onTheMedium();
            const StickNameRecord record = StickNameRecord::parse(medium.take(StickNameRecord::fileName()));
            for (auto file = medium.cbegin(); file != medium.cend(); ++file) {
                if (QFileInfo(file.key()).fileName().startsWith(QLatin1Char('.')))
                    continue; // a temporary, hidden, of no entry
                const QString unit = record.unitPathOf(file.key());
                QVERIFY2(versions.value(unit).contains(file.value()),
                    qPrintable(QStringLiteral("%1: %2 on the medium is no file of the unit's %3 (record: %4)")
                                   .arg(at, file.key(), unit, describe(record))));
            }
        }
    }

    // A failed export, the stick pulled at once: the medium keeps neither
    // the copies that never took their names nor their space, and every
    // copy that took its name keeps it, also where the flush that was to
    // put the names on the medium failed once (the run flushes again as it
    // ends).
    void aFailedExportLeavesNoTemporaryOnTheStick_data()
    {
        QTest::addColumn<bool>("flushRefused"); // else the rename of the second copy
        QTest::addColumn<int>("named"); // the copies on the medium, from scan_0
        QTest::newRow("the rename of its second copy refused") << false << 1;
        QTest::newRow("the flush of its names refused once") << true << 6;
    }
    void aFailedExportLeavesNoTemporaryOnTheStick()
    {
        QFETCH(bool, flushRefused);
        QFETCH(int, named);
        if (flushRefused) {
            s_lastRenamed = false;
            s_flushRefused = false;
            FileFaults::setHook(&refuseTheFlushOfTheNames);
        } else {
            FileFaults::setHook([](FileFaults::Step step, int, const char *name) {
                return step == FileFaults::Step::Rename && name && QByteArray(name) == ".scan_1.jpg.tmp" ? EIO : 0;
            });
        }
        const QStringList files = sixImages(30);
        const Outcome outcome = exportRun(files);
        FileFaults::setHook(nullptr);
        QVERIFY(!outcome.success);
        QCOMPARE(s_flushRefused, flushRefused);
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        QVERIFY(medium.remove(StickNameRecord::fileName()));
        QStringList expected;
        for (int i = 0; i < named; ++i)
            expected << QStringLiteral("Patients/Rex/S1/scan_%1.jpg").arg(i);
        QCOMPARE(medium.keys(), expected);
        for (int i = 0; i < named; ++i)
            QVERIFY(medium.value(expected.at(i)) == readFile(host(files.at(i))));
    }

    // A backup that says it is done is the backup on the stick.
    void aBackupIsOnTheStickWhenItSaysSo()
    {
        QMap<QString, QByteArray> source;
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("%1/f%2.bin")
                                     .arg(i % 2 ? QStringLiteral("mtd") : QStringLiteral("mmc/Patients/Rex"))
                                     .arg(i);
            const QByteArray bytes = noise(40000 + 999 * i, 100 + quint32(i));
            source.insert(QStringLiteral("quendal.backup/") + name, bytes);
            QVERIFY(writeFile(host(QStringLiteral("/tmp/backup/") + name), bytes));
        }
        QString message;
        QVERIFY2(backupRun(&message), qPrintable(message));
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        QVERIFY(StickNameRecord::parse(medium.take(QStringLiteral("quendal.backup/") + StickNameRecord::fileName()))
                    .isWhole());
        QCOMPARE(medium.keys(), source.keys());
        for (auto file = source.cbegin(); file != source.cend(); ++file)
            QVERIFY2(medium.value(file.key()) == file.value(),
                qPrintable(QStringLiteral("%1: %2 bytes on the medium, %3 backed up")
                               .arg(file.key())
                               .arg(medium.value(file.key()).size())
                               .arg(file.value().size())));
    }

    // The log export's tree copy: done is on the stick, over the day's
    // earlier copy (nothing of it left, not even set aside), with names FAT
    // holds apart ("X.log" and "x.log" are one name there).
    void aLogExportIsOnTheStickWhenItSaysSo()
    {
        const UsbDrives drives;
        QTRY_COMPARE(drives.usbDir(QString()), kStick);
        const QString source = QStringLiteral("/home/root/veltrin_data/.local_system");
        QVERIFY(writeFile(host(source + QStringLiteral("/X.log")), noise(30000, 1)));
        QVERIFY(writeFile(host(source + QStringLiteral("/x.log")), noise(31000, 2)));
        QVERIFY(writeFile(host(source + QStringLiteral("/crash/core.txt")), noise(32000, 3)));
        QVERIFY(writeFile(stickHost() + QStringLiteral("/logs/earlier.log"), noise(33000, 4)));
        QCOMPARE(UsbStick::named(QString()).copyTree(source, QStringLiteral("logs")), 0);
        pullAndLook();
        const QMap<QString, QByteArray> medium = onTheMedium();
        QCOMPARE(medium.keys(), (QStringList{"logs/X.log", "logs/crash/core.txt", "logs/x~2.log"}));
        QVERIFY(medium.value(QStringLiteral("logs/X.log")) == noise(30000, 1));
        QVERIFY(medium.value(QStringLiteral("logs/x~2.log")) == noise(31000, 2));
        QVERIFY(medium.value(QStringLiteral("logs/crash/core.txt")) == noise(32000, 3));
    }

    // Two units sharing one stick, each with its own "Rex" and "REX" of the
    // same session and file names: the second unit's export replaces none
    // of the first unit's images and tells success, and the first unit's
    // next export writes over none of the second's. Each patient's folder
    // holds the images of one patient of one unit.
    void twoUnitsOnOneStickNeverTakeEachOthersImages()
    {
        const sim::BootEnvironment boot(m_env->root().path());
        const QStringList files{QStringLiteral("Patients/Rex/S1/X.jpg"), QStringLiteral("Patients/REX/S1/X.jpg")};
        QHash<QByteArray, QString> owner; // an image, to the unit and patient it is of
        quint32 seed = 900;
        const auto unitExports = [&](const QString &serial) {
            boot.set(QStringLiteral("serialId"), serial);
            QDir(host(QStringLiteral("/home/root/veltrin_data"))).removeRecursively();
            QStringList paths;
            for (const QString &file : files) {
                paths << m_env->dataPath(file);
                const QByteArray bytes = noise(40000, seed++);
                owner.insert(bytes, serial + QLatin1Char(' ') + file);
                writeFile(host(paths.last()), bytes);
            }
            return exportRun(paths).success;
        };
        QVERIFY(unitExports(QStringLiteral("S1")));
        QVERIFY(unitExports(QStringLiteral("S2")));
        QVERIFY(unitExports(QStringLiteral("S1")));
        boot.set(QStringLiteral("serialId"), QStringLiteral("SN0042"));
        pullAndLook();
        QMap<QString, QByteArray> medium = onTheMedium();
        QVERIFY(StickNameRecord::parse(medium.take(StickNameRecord::fileName())).isWhole());
        QHash<QString, QString> folderOf;
        for (auto file = medium.cbegin(); file != medium.cend(); ++file) {
            const QString whose = owner.value(file.value());
            QVERIFY2(!whose.isEmpty(), qPrintable(file.key() + QStringLiteral(" holds no image exported")));
            const QString folder = StickNames::key(file.key().section(QLatin1Char('/'), 0, 1));
            QVERIFY2(folderOf.value(folder, whose) == whose,
                qPrintable(QStringLiteral("%1 holds %2 and %3").arg(file.key(), folderOf.value(folder), whose)));
            folderOf.insert(folder, whose);
        }
        // Every image of the three runs is there: none was written over.
        QCOMPARE(medium.size(), owner.size());
    }

    // The review browser's rename on FAT: a name another entry has in other
    // case is refused, a new case of the entry's own name is taken (FAT
    // alone takes that rename for none).
    void aRenameOnTheStickKeepsEveryEntry()
    {
        const UsbDrives drives;
        QTRY_COMPARE(drives.usbDir(QString()), kStick);
        QVERIFY(writeFile(stickHost() + QStringLiteral("/visit/scan.jpg"), noise(1000, 5)));
        QVERIFY(writeFile(stickHost() + QStringLiteral("/visit/Other.jpg"), noise(1000, 6)));
        const UsbStick stick = UsbStick::named(QString());
        const QString folder = kStick + QStringLiteral("/visit");
        QCOMPARE(stick.rename(folder, QStringLiteral("scan.jpg"), QStringLiteral("other.jpg")), EEXIST);
        QCOMPARE(stick.rename(folder, QStringLiteral("scan.jpg"), QStringLiteral("Scan.jpg")), 0);
        pullAndLook();
        const QMap<QString, QByteArray> medium = onTheMedium();
        QCOMPARE(medium.keys(), (QStringList{"visit/Other.jpg", "visit/Scan.jpg"}));
        QVERIFY(medium.value(QStringLiteral("visit/Other.jpg")) == noise(1000, 6));
    }
};

int main(int argc, char **argv)
{
    const int host = FatStick::runInsideUserModeLinux(argc, argv);
    if (host >= 0)
        return host;
    QCoreApplication app(argc, argv);
    TestFatStick test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fatstick.moc"
