// Moving stored files between patient folders without any widget: what is
// carried where, which files get their patient data rewritten, the moves
// themselves through the "mv" wrapper under a device root, the progress they
// report, every road on which a move fails without losing or replacing a
// file, and a single copy through the "cp" wrapper.

#include "DeviceRoot.h"
#include "FolderListing.h"
#include "PatientMoveHelper.h"
#include "ShellTools.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

namespace {
// Checks, on real files in a device tree under m_root, how stored files are planned, moved,
// copied, tidied up and given a patient. init() builds that tree afresh before each test and each
// data row, so no row sees what an earlier one moved or which tool it replaced. Tests name files
// by device path, as the helper takes them, and turn them into host paths with host() to touch the
// disk or to compare recorded tool arguments. The move tests mainly go through move(), then look
// at three results: the files on disk, the recorded mv calls and the percentages gathered in
// s_progress.
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kUnassigned = kData + QStringLiteral("/Unassigned");
const QString kBella = kData + QStringLiteral("/Patients/Bella");

QString host(const QString &devicePath)
{
    return DeviceRoot::path(devicePath);
}

// Each file holds its own first place (relative to the data folder), so a
// moved file tells where it came from.
bool makeFile(const QString &relative, const QByteArray &content = QByteArray())
{
    // The text is joined as it stands, so a relative path may climb out of the data folder with
    // "..".
    const QString path = host(kData + QLatin1Char('/') + relative);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    // Only a null content falls back to the path; an empty but non-null one would write an empty
    // file.
    const QByteArray bytes = content.isNull() ? relative.toUtf8() : content;
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened yields "<missing>" rather than empty bytes, so a lost file and an
// empty one give different results in a comparison.
QByteArray readFile(const QString &devicePath)
{
    QFile file(host(devicePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file and link below a device folder (hidden ones included), relative
// to it, sorted.
QStringList filesBelow(const QString &devicePath)
{
    // Qt lists a link that leads nowhere only when QDir::System is asked for, and dot files only
    // with QDir::Hidden; without them such entries could vanish unnoticed.
    return entriesBelow(host(devicePath), QDir::Files | QDir::System | QDir::Hidden);
}

// Names relative to the unassigned folder as device paths; a name starting
// with "/" (and the empty text) is taken as it is.
QStringList unassigned(const QStringList &names)
{
    // "S1/a.dat" becomes "/home/root/veltrin_data/Unassigned/S1/a.dat". The empty text must stay
    // empty, as one row hands the helper an empty path on purpose.
    QStringList paths;
    for (const QString &name : names)
        paths << (name.isEmpty() || name.startsWith(QLatin1Char('/')) ? name : kUnassigned + QLatin1Char('/') + name);
    return paths;
}

// Percentages in the order they were reported. move() clears the list first and passes its address
// as the callback's context; calls to runMoveProcess() leave it alone.
QList<int> s_progress;
void recordProgress(int percent, void *context)
{
    // QCOMPARE returns from this function on a mismatch, so a wrong context fails the test and its
    // percentage is not recorded.
    QCOMPARE(context, static_cast<void *>(&s_progress));
    s_progress << percent;
}
} // namespace

class TestPatientMoveHelper : public QObject
{
    Q_OBJECT

    TestDeviceRoot m_root;
    PatientMoveHelper m_helper;

    // One entry for each recorded run of the mv wrapper, holding that run's arguments without the
    // program name.
    QList<QStringList> mvCalls() const
    {
        return sim::StubTool::calls(m_root.path(), QLatin1String(sim::ShellTools::kMv));
    }

    // Plans and moves from the unassigned folder to Bella's, giving back what moveFiles() answers.
    // No patient data is rewritten on this road, so a file must arrive byte for byte as makeFile()
    // wrote it.
    bool move(const QStringList &selection)
    {
        s_progress.clear();
        const QStringList targets = m_helper.buildMoveTargets(selection, kUnassigned);
        return m_helper.moveFiles(selection, targets, kUnassigned, kBella, &recordProgress, &s_progress);
    }

private Q_SLOTS:
    void init()
    {
        // The tools lie under the root as well, so they go with it and have to be installed again
        // after the folder is made. This also drops an mv or cp that an earlier test replaced.
        QVERIFY(QDir(m_root.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_root.path()));
        QVERIFY(sim::ShellTools::installFileTools(m_root.path()));
        // S1 holds four files so that a selection of three is still only a part of it; S3 has a
        // nested folder, S4 a hidden file, and the loose files lie directly in the source root.
        for (const char *name : {"S1/a.dat", "S1/b.dat", "S1/c.dat", "S1/d.dat", "S2/e.dat", "S3/f.dat", "S3/sub/g.dat",
                 "S4/h.dat", "S4/.hidden", "loose.dat", "loose2.dat"})
            QVERIFY(makeFile(QStringLiteral("Unassigned/") + QLatin1String(name)));
        QVERIFY(makeFile(QStringLiteral("Patients/Other/x.dat")));
        // A link in a stored folder to a file elsewhere: carried as the link,
        // never rewritten through.
        QVERIFY(makeFile(QStringLiteral("../../../etc/outside.dat")));
        // The link holds a host path, since the file system resolves it without knowing of the
        // device root.
        QVERIFY(
            QFile::link(host(QStringLiteral("/etc/outside.dat")), host(kUnassigned + QStringLiteral("/S4/link.dat"))));
    }

    // "destination" is what follows Bella's folder in the resolved path. The other lists are
    // relative to the unassigned folder, "arrived" too: it names the first places of the files
    // that must move. "targets" and "rewritten" are compared in order, "arrived" is sorted first.
    void decidesWhatMovesWhere_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("rewritten");
        QTest::addColumn<QStringList>("arrived");

        const QStringList s1 = {"S1/a.dat", "S1/b.dat", "S1/c.dat", "S1/d.dat"};
        // Files that share one start folder keep that folder's name at the patient's: S1/a.dat
        // goes to Bella/S1/a.dat. S1/d.dat was not selected and stays.
        QTest::newRow("three files of one start folder")
            << QStringList{"S1/a.dat", "S1/c.dat", "S1/b.dat"} << QStringList{"S1/a.dat", "S1/c.dat", "S1/b.dat"}
            << "/S1" << QStringList{"S1/a.dat", "S1/c.dat", "S1/b.dat"}
            << QStringList{"S1/a.dat", "S1/b.dat", "S1/c.dat"};
        // With a second folder in the selection, S1/a.dat stands for all of S1. The files b, c and
        // d were not selected, yet they travel too and so have to be rewritten as well.
        QTest::newRow("a file takes its folder along with another folder")
            << QStringList{"S1/a.dat", "S2"} << QStringList{"S1", "S2"} << "" << s1 + QStringList{"S2/e.dat"}
            << s1 + QStringList{"S2/e.dat"};
        // S1/b.dat is absent from the selection, but the folder itself is in it and wins: one
        // target, and all four files are moved and rewritten.
        QTest::newRow("a folder and its unchecked file")
            << QStringList{"S1", "S1/a.dat", "S1/c.dat", "S1/d.dat"} << QStringList{"S1"} << "" << s1 << s1;
        // loose.dat has no folder below the source root that could go along, so it drops out of
        // the targets and stays where it is.
        QTest::newRow("a loose file with a folder") << QStringList{"loose.dat", "S2"} << QStringList{"S2"} << ""
                                                    << QStringList{"S2/e.dat"} << QStringList{"S2/e.dat"};
        QTest::newRow("loose files only")
            << QStringList{"loose.dat", "loose2.dat"} << QStringList{"loose.dat", "loose2.dat"} << ""
            << QStringList{"loose.dat", "loose2.dat"} << QStringList{"loose.dat", "loose2.dat"};
        // Entries below a selected folder add no targets of their own; moving S3 once already
        // carries them, and a second move would find them gone.
        QTest::newRow("a folder with its loaded sub-folder")
            << QStringList{"S3", "S3/f.dat", "S3/sub"} << QStringList{"S3"} << ""
            << QStringList{"S3/f.dat", "S3/sub/g.dat"} << QStringList{"S3/f.dat", "S3/sub/g.dat"};
        QTest::newRow("hidden files and links move but are not rewritten")
            << QStringList{"S4"} << QStringList{"S4"} << "" << QStringList{"S4/h.dat"}
            << QStringList{"S4/.hidden", "S4/h.dat", "S4/link.dat"};
        QTest::newRow("a path outside the source root")
            << QStringList{kData + "/Patients/Other/x.dat", "S2"} << QStringList{"S2"} << "" << QStringList{"S2/e.dat"}
            << QStringList{"S2/e.dat"};
        // The destination is worked out from the path's own folder, "Other", even though the path
        // yields no target; nothing is moved there.
        QTest::newRow("only a path outside the source root")
            << QStringList{kData + "/Patients/Other/x.dat"} << QStringList{} << "/Other" << QStringList{}
            << QStringList{};
        QTest::newRow("the source root itself")
            << QStringList{kUnassigned} << QStringList{} << "" << QStringList{} << QStringList{};
        // One path without an entry on disk and one empty path: both must drop out of the targets,
        // and the move still counts as a success.
        QTest::newRow("an entry gone since it was checked")
            << QStringList{"S1/gone.dat", ""} << QStringList{} << "" << QStringList{} << QStringList{};
    }
    void decidesWhatMovesWhere()
    {
        QFETCH(QStringList, selection);
        QFETCH(QStringList, targets);
        QFETCH(QString, destination);
        QFETCH(QStringList, rewritten);
        QFETCH(QStringList, arrived);
        const QStringList paths = unassigned(selection);

        // All three plans are asked for before the move, while the files still lie in their first
        // places. move() builds the targets again and gets the same ones, as nothing has changed
        // in between.
        const QStringList moveTargets = m_helper.buildMoveTargets(paths, kUnassigned);
        QCOMPARE(moveTargets, unassigned(targets));
        QCOMPARE(m_helper.resolveDestinationDir(paths, kUnassigned, kBella), kBella + destination);
        QCOMPARE(m_helper.buildMetadataTargets(paths, moveTargets, kUnassigned, kBella), unassigned(rewritten));

        const QStringList before = filesBelow(kData);
        QVERIFY(move(paths));
        // Every file arrived under its first name and left its first place;
        // nothing was lost on the way.
        QStringList expected;
        // For destination "/S1", file "S1/a.dat" gives "S1" + "/" + "a.dat". For an empty
        // destination the whole relative path is kept, as in "S3/sub/g.dat".
        for (const QString &file : arrived) {
            const QString now =
                destination.isEmpty() ? file : destination.mid(1) + QLatin1Char('/') + QFileInfo(file).fileName();
            expected << now;
            // exists() follows a link, so a link left behind whose end is missing would pass as
            // gone; isSymLink() looks at the entry itself.
            const QFileInfo first(host(kUnassigned + QLatin1Char('/') + file));
            QVERIFY2(!first.exists() && !first.isSymLink(), qPrintable(file));
            // Reading through the link would give the outside file's text, not a path under
            // Unassigned, so only its still being a link is checked.
            if (QFileInfo(file).fileName() == QLatin1String("link.dat"))
                QVERIFY(QFileInfo(host(kBella + QLatin1Char('/') + now)).isSymLink());
            else
                QCOMPARE(readFile(kBella + QLatin1Char('/') + now), QStringLiteral("Unassigned/%1").arg(file).toUtf8());
        }
        expected.sort();
        QCOMPARE(filesBelow(kBella), expected);
        // The count over the whole data folder also catches a file that ended up somewhere other
        // than Bella's folder, or in two places.
        QCOMPARE(filesBelow(kData).size(), before.size());
        // value(0) gives 0 for an empty list, which matches neither 1 nor 100, so the test ends
        // here before last() could be called on an empty list.
        QCOMPARE(s_progress.value(0), arrived.isEmpty() ? 100 : 1);
        QCOMPARE(s_progress.last(), 100);
        // Looks only at the reports between the first and the last: for {1, 33, 66, 99, 100} these
        // are 33, 66 and 99. They may repeat but not fall, and 100 is kept for the end.
        for (int i = 1; i + 1 < s_progress.size(); ++i)
            QVERIFY(s_progress.at(i) <= 99 && s_progress.at(i) >= s_progress.at(i - 1));
    }

    void movedFilesKeepTheirContent()
    {
        QVERIFY(move(unassigned({"S1/a.dat", "S1/b.dat"})));
        QCOMPARE(readFile(kBella + "/S1/a.dat"), QByteArray("Unassigned/S1/a.dat"));
        QCOMPARE(readFile(kBella + "/S1/b.dat"), QByteArray("Unassigned/S1/b.dat"));
        // The rest of the start folder stays.
        QCOMPARE(filesBelow(kUnassigned + "/S1"), (QStringList{"c.dat", "d.dat"}));
    }

    // The folder stays one target although Bella has an S1 already, but its files are then moved
    // one by one. S1/a.dat stays behind because its name is taken, so it must not be rewritten for
    // Bella either.
    void mergesIntoAFolderTheyAlreadyHave()
    {
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/S1/a.dat"), "Bella's own"));
        const QStringList selection = unassigned({"S1"});
        const QStringList targets = m_helper.buildMoveTargets(selection, kUnassigned);
        QCOMPARE(targets, unassigned({"S1"}));
        QCOMPARE(m_helper.buildMetadataTargets(selection, targets, kUnassigned, kBella),
            unassigned({"S1/b.dat", "S1/c.dat", "S1/d.dat"}));

        QVERIFY(move(selection));
        // Only the three files that can move count: 1 at the start, 33, 66 and 99 after each of
        // them, then 100.
        QCOMPARE(s_progress, (QList<int>{1, 33, 66, 99, 100}));
        QCOMPARE(readFile(kBella + "/S1/a.dat"), QByteArray("Bella's own"));
        QCOMPARE(readFile(kUnassigned + "/S1/a.dat"), QByteArray("Unassigned/S1/a.dat"));
        QCOMPARE(filesBelow(kBella), (QStringList{"S1/a.dat", "S1/b.dat", "S1/c.dat", "S1/d.dat"}));
        // One "mv" a file, each naming its target in full and told never to
        // replace anything.
        const QList<QStringList> calls = mvCalls();
        QCOMPARE(calls.size(), 3);
        // -T makes mv take the last argument as the new name itself, never as a folder to put the
        // file into, and "--" keeps a name that begins with a dash from being read as an option.
        QCOMPARE(
            calls.at(0), (QStringList{"-n", "-T", "--", host(kUnassigned + "/S1/b.dat"), host(kBella + "/S1/b.dat")}));
    }

    // Bella has S3 but no S3/sub, so that folder has to be made before g.dat can go in. With f.dat
    // staying, one file moves, hence 1, 99, 100.
    void mergesIntoSubFoldersItMustMake()
    {
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/S3/f.dat"), "Bella's own"));
        QVERIFY(move(unassigned({"S3"})));
        QCOMPARE(filesBelow(kBella), (QStringList{"S3/f.dat", "S3/sub/g.dat"}));
        QCOMPARE(readFile(kBella + "/S3/f.dat"), QByteArray("Bella's own"));
        QCOMPARE(s_progress, (QList<int>{1, 99, 100}));
    }

    // The only file of S2 has its name taken at Bella's. The move still answers success, without
    // running mv, and the first report is already 100.
    void nothingLeftToMoveRewritesNothing()
    {
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/S2/e.dat"), "Bella's own"));
        const QStringList selection = unassigned({"S2"});
        const QStringList targets = m_helper.buildMoveTargets(selection, kUnassigned);
        QVERIFY(m_helper.buildMetadataTargets(selection, targets, kUnassigned, kBella).isEmpty());
        QVERIFY(move(selection));
        QCOMPARE(s_progress, (QList<int>{100, 100}));
        QVERIFY(mvCalls().isEmpty());
        QCOMPARE(readFile(kBella + "/S2/e.dat"), QByteArray("Bella's own"));
    }

    // A taken name holds back that one file and is no failure: loose2.dat still moves and the
    // result is true.
    void aFileWhoseNameIsTakenStays()
    {
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/loose.dat"), "Bella's own"));
        const QStringList selection = unassigned({"loose.dat", "loose2.dat"});
        const QStringList targets = m_helper.buildMoveTargets(selection, kUnassigned);
        QCOMPARE(m_helper.buildMetadataTargets(selection, targets, kUnassigned, kBella), unassigned({"loose2.dat"}));
        QVERIFY(move(selection));
        QCOMPARE(readFile(kBella + "/loose.dat"), QByteArray("Bella's own"));
        QCOMPARE(readFile(kUnassigned + "/loose.dat"), QByteArray("Unassigned/loose.dat"));
        QCOMPARE(readFile(kBella + "/loose2.dat"), QByteArray("Unassigned/loose2.dat"));
        QCOMPARE(s_progress, (QList<int>{1, 99, 100}));
    }

    void aFailedMoveStopsAndKeepsWhatMoved()
    {
        // The first mv works and the second fails: a.dat has arrived, b.dat has not, and c.dat is
        // never tried, which makes two recorded calls.
        QVERIFY(sim::StubTool::failFrom(m_root.path(), QLatin1String(sim::ShellTools::kMv), 2));
        QVERIFY(!move(unassigned({"S1/a.dat", "S1/b.dat", "S1/c.dat"})));
        QCOMPARE(filesBelow(kBella), (QStringList{"S1/a.dat"}));
        QCOMPARE(filesBelow(kUnassigned + "/S1"), (QStringList{"b.dat", "c.dat", "d.dat"}));
        QCOMPARE(mvCalls().size(), 2);
        // No 100: the caller learns of the failure from the result.
        QCOMPARE(s_progress, (QList<int>{1, 33}));
    }

    // "source" is relative to the unassigned folder; "folder" is added to Bella's path and names
    // the folder to move into, not the final name.
    void aMoveIsRefusedWhenItCannotEndWell_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("blocker"); // what stands at the target beforehand
        QTest::newRow("a file at the target") << "S2/e.dat"
                                              << "/S2"
                                              << "file";
        // A check that follows links sees nothing at this place, so the link itself has to be
        // noticed.
        QTest::newRow("a link to nowhere at the target") << "S2/e.dat"
                                                         << "/S2"
                                                         << "dangling link";
        QTest::newRow("a folder at the target") << "S2"
                                                << ""
                                                << "folder";
        // POSIX rename() replaces an empty folder without an error, so an empty one needs refusing
        // just as a full one does.
        QTest::newRow("an empty folder at the target") << "S2"
                                                       << ""
                                                       << "empty folder";
        QTest::newRow("no folder to go into") << "S2/e.dat"
                                              << "/missing"
                                              << "";
        QTest::newRow("no source") << "S2/gone.dat"
                                   << "/S2"
                                   << "";
    }
    void aMoveIsRefusedWhenItCannotEndWell()
    {
        QFETCH(QString, source);
        QFETCH(QString, folder);
        QFETCH(QString, blocker);
        // Made for every row: it is the folder that the S2/e.dat rows move into, and itself the
        // blocker where the source is the folder S2.
        QVERIFY(QDir().mkpath(host(kBella + "/S2")));
        // Source "S2/e.dat" with folder "/S2" gives Bella/S2/e.dat; source "S2" with an empty
        // folder gives Bella/S2.
        const QString target = host(kBella + folder + QLatin1Char('/') + QFileInfo(source).fileName());
        if (blocker == QLatin1String("file"))
            QVERIFY(makeFile(QStringLiteral("Patients/Bella/S2/e.dat"), "Bella's own"));
        else if (blocker == QLatin1String("dangling link"))
            QVERIFY(QFile::link(host("/nowhere"), target));
        else if (blocker == QLatin1String("folder"))
            QVERIFY(makeFile(QStringLiteral("Patients/Bella/S2/e.dat"), "Bella's own"));
        // "empty folder": S2 itself, made above
        const QList<QStringList> before = mvCalls();
        QVERIFY(!PatientMoveHelper::runMoveProcess(kUnassigned + QLatin1Char('/') + source, kBella + folder));
        // No new call was recorded, so the refusal came before mv was started and not from mv's
        // own answer.
        QCOMPARE(mvCalls(), before);
        // Skipped only where the row has no source; in the others the source folder must still
        // hold its file.
        if (QFileInfo::exists(host(kUnassigned + QLatin1Char('/') + source)))
            QCOMPARE(filesBelow(kUnassigned + "/S2"), QStringList{"e.dat"});
        if (blocker == QLatin1String("file") || blocker == QLatin1String("folder"))
            QCOMPARE(readFile(kBella + "/S2/e.dat"), QByteArray("Bella's own"));
    }

    // "mv" that answers success without moving anything is caught by the
    // look afterwards.
    void aMoveThatDidNotHappenIsAFailure()
    {
        // Replaces the working wrapper by a stub that records its call and answers success.
        QVERIFY(sim::StubTool::install(m_root.path(), QLatin1String(sim::ShellTools::kMv)));
        QVERIFY(QDir().mkpath(host(kBella)));
        QVERIFY(!PatientMoveHelper::runMoveProcess(kUnassigned + "/loose.dat", kBella));
        // One recorded call shows that mv did run, so the failure was found afterwards;
        // moveFiles() has to pass it on as well.
        QCOMPARE(mvCalls().size(), 1);
        QVERIFY(!move(unassigned({"loose.dat"})));
    }

    void theEventLoopTurnsWhileMvRuns()
    {
        // A slow mv: timers still fire while the move waits for it.
        const QString script = m_root.path() + QLatin1String(sim::ShellTools::kMv);
        // Opening the installed script for writing replaces its text but keeps its permissions, so
        // it stays executable.
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\nsleep 0.4\nexec /bin/mv \"$@\"\n");
        // Closing writes out the buffered text, which must be on disk before the script is run.
        file.close();
        QVERIFY(QDir().mkpath(host(kBella)));
        bool fired = false;
        // The timer is due after 50 ms and mv sleeps 400 ms. A timer needs a running event loop,
        // and the flag is looked at right after the call, so it can only have fired while the move
        // was waiting.
        QTimer::singleShot(50, this, [&fired] { fired = true; });
        QVERIFY(PatientMoveHelper::runMoveProcess(kUnassigned + "/loose.dat", kBella));
        QVERIFY(fired);
        QCOMPARE(readFile(kBella + "/loose.dat"), QByteArray("Unassigned/loose.dat"));
    }

    // "cp" copies under the file's own name and is told never to replace;
    // a taken name is refused before it runs, and a "cp" that fails or
    // answers success without copying is a failure.
    void aCopyArrivesBesideItsOriginalOrFails_data()
    {
        // "fault" picks what is set up beforehand, "copied" is the expected answer, and "cpRuns"
        // tells a refusal before cp (0) from a failure found during or after it (1).
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<int>("cpRuns");
        QTest::newRow("copies") << "" << true << 1;
        QTest::newRow("name taken") << "taken" << false << 0;
        QTest::newRow("cp fails") << "fails" << false << 1;
        QTest::newRow("cp does nothing") << "does nothing" << false << 1;
    }
    void aCopyArrivesBesideItsOriginalOrFails()
    {
        QFETCH(QString, fault);
        QFETCH(bool, copied);
        QFETCH(int, cpRuns);
        const QString cp = QLatin1String(sim::ShellTools::kCp);
        QVERIFY(QDir().mkpath(host(kBella)));
        if (fault == QLatin1String("taken"))
            QVERIFY(makeFile(QStringLiteral("Patients/Bella/loose.dat"), "Bella's own"));
        else if (fault == QLatin1String("fails"))
            QVERIFY(sim::StubTool::failFrom(m_root.path(), cp, 1));
        else if (fault == QLatin1String("does nothing"))
            QVERIFY(sim::StubTool::install(m_root.path(), cp));

        QCOMPARE(PatientMoveHelper::runCopyProcess(kUnassigned + "/loose.dat", kBella), copied);
        const QList<QStringList> calls = sim::StubTool::calls(m_root.path(), cp);
        QCOMPARE(calls.size(), cpRuns);
        // "cp" writes into a hidden folder beside the copy's place, under the
        // file's own name; the finished copy is renamed into its place.
        if (cpRuns) {
            // Argument 5 has the form Bella/.<folder>/loose.dat: one step up is the hidden folder,
            // two steps up is Bella's. value(5) gives an empty text if the argument is absent, so
            // the comparison fails instead of stopping the program.
            const QStringList call = calls.first();
            QCOMPARE(call.mid(0, 5), (QStringList{"-n", "-r", "-T", "--", host(kUnassigned + "/loose.dat")}));
            QCOMPARE(QFileInfo(call.value(5)).fileName(), QStringLiteral("loose.dat"));
            QCOMPARE(QFileInfo(QFileInfo(call.value(5)).path()).path(), host(kBella));
            QVERIFY(QFileInfo(QFileInfo(call.value(5)).path()).fileName().startsWith(QLatin1Char('.')));
        }
        // The original stays whatever happened; nothing is replaced, and
        // nothing but the copy is left at the patient's.
        QCOMPARE(readFile(kUnassigned + "/loose.dat"), QByteArray("Unassigned/loose.dat"));
        if (copied)
            QCOMPARE(readFile(kBella + "/loose.dat"), QByteArray("Unassigned/loose.dat"));
        else if (fault == QLatin1String("taken"))
            QCOMPARE(readFile(kBella + "/loose.dat"), QByteArray("Bella's own"));
        else
            QVERIFY(!QFileInfo::exists(host(kBella + "/loose.dat")));
        // Hidden entries and folders are listed too, so a working folder left behind by a failed
        // or finished copy would show up here.
        QCOMPARE(QDir(host(kBella)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (copied || fault == QLatin1String("taken") ? QStringList{"loose.dat"} : QStringList{}));
        // The finished copy takes its place without the mv wrapper.
        QVERIFY(mvCalls().isEmpty());
    }

    // What a move, a copy or a rewrite cut short leaves hidden in the
    // patients' folders goes as the front end starts: a copy beside its file,
    // a copy's folder, a link at a temporary's name (never what it leads to).
    // A temporary file with no file beside it may be a save still being
    // written, and stays; so do the users' own hidden files, every name
    // outside the patients' and the unassigned folders, and whatever lies
    // behind a link.
    void theStartRemovesTheLeftoversOfMovesCutShort()
    {
        // A temporary's name is a dot, the file's name and ".tmp": ".a.jpg.tmp" stands beside
        // "a.jpg". The next pair puts the same case one folder deeper.
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/S1/a.jpg")));
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/S1/.a.jpg.tmp")));
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/S1/sub/b.avi")));
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/S1/sub/.b.avi.tmp")));
        // Here the temporary's name belongs to a folder, which goes with all it holds although no
        // c.jpg stands beside it.
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/.c.jpg.tmp/c.jpg")));
        QVERIFY(makeFile(QStringLiteral("Patients/Bella/.c.jpg.tmp/.c.jpg.tmp")));
        QVERIFY(QFile::link(host(QStringLiteral("/etc/outside.dat")), host(kBella + "/S1/.d.jpg.tmp")));
        QVERIFY(makeFile(QStringLiteral("Unassigned/S5/.e.jpg.tmp"), "a save being written"));
        // This pair would count as a leftover in a patient's folder. It lies outside, yet can be
        // reached through the link "elsewhere" below, so it must survive both ways.
        QVERIFY(makeFile(QStringLiteral("other/f.jpg")));
        QVERIFY(makeFile(QStringLiteral("other/.f.jpg.tmp")));
        QVERIFY(QFile::link(host(kData + "/other"), host(kBella + "/elsewhere")));
        const QStringList before = filesBelow(kData);

        PatientMoveHelper::removeLeftovers();
        QStringList expected = before;
        // removeOne() answers false for a name that is not in the list, so this also proves that
        // each leftover was there before the clean-up.
        for (const char *gone : {"Patients/Bella/S1/.a.jpg.tmp", "Patients/Bella/S1/sub/.b.avi.tmp",
                 "Patients/Bella/.c.jpg.tmp/c.jpg", "Patients/Bella/.c.jpg.tmp/.c.jpg.tmp", "Patients/Bella/S1/.d.jpg.tmp"})
            QVERIFY2(expected.removeOne(QLatin1String(gone)), gone);
        QCOMPARE(filesBelow(kData), expected);
        // filesBelow() lists no folders, so an emptied copy folder would go unnoticed without this
        // check.
        QVERIFY(!QFileInfo::exists(host(kBella + "/.c.jpg.tmp")));
        QCOMPARE(readFile("/etc/outside.dat"), QByteArray("../../../etc/outside.dat"));
        QCOMPARE(readFile(kUnassigned + "/S5/.e.jpg.tmp"), QByteArray("a save being written"));
    }

    void filesTheRewriteDoesNotHandleAreSkipped()
    {
        PatientQuery::Result bella;
        bella.name = QStringLiteral("Bella");
        // Files of a kind the rewrite does not handle count as success, so a mixed selection is
        // not held up by them.
        QVERIFY(m_helper.updateMetadata(unassigned({"S1/a.dat", "loose.dat"}), bella));
        QVERIFY(makeFile(QStringLiteral("Unassigned/picture.png"), "not really"));
        QVERIFY(m_helper.updateMetadata(unassigned({"picture.png"}), bella));
        // A ".jpg" that is no JPEG cannot take the patient.
        QVERIFY(makeFile(QStringLiteral("Unassigned/broken.jpg"), "not a JPEG"));
        // For a ".jpg" a failed rewrite is reported, and the file must keep its bytes.
        QVERIFY(!m_helper.updateMetadata(unassigned({"broken.jpg"}), bella));
        QCOMPARE(readFile(kUnassigned + "/broken.jpg"), QByteArray("not a JPEG"));
    }
};

// Supplies a main() with a QCoreApplication and no GUI, which is enough for the timer and the
// event loop used above.
QTEST_GUILESS_MAIN(TestPatientMoveHelper)
#include "tst_patientmovehelper.moc"
