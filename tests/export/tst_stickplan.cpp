// The one planner of names on a stick, against a stick kept in memory that
// answers as FAT does: names compared without regard to case, and short
// "8.3" aliases that its lookup finds although no listing shows them. Runs
// follow one another on the same stick, each leaving its files and the
// names record as a run does; whatever the order of the runs, one entry of
// the unit always lands on one name and two never on one.

#include "RecordLines.h"
#include "ReservedStickNames.h"
#include "StickNameRecord.h"
#include "StickNames.h"
#include "StickPlan.h"

#include <QMap>
#include <QSet>
#include <QTest>

#include <optional>

namespace {
// A stick in memory: its entries by folder (a folder's path, "" for the
// top), the aliases its lookup answers to, and its names record; and the
// unit whose files go onto it.
struct MemoryStick {
    QMap<QString, QList<StickPlan::Entry>> entries;
    QMap<QString, QStringList> aliases;
    StickNameRecord record = StickNameRecord::parse(QByteArray());

    void remove(const QString &path)
    {
        QList<StickPlan::Entry> &in = entries[path.section(QLatin1Char('/'), 0, -2)];
        in.removeIf([&](const StickPlan::Entry &entry) {
            return StickNames::same(entry.name, path.section(QLatin1Char('/'), -1));
        });
        for (auto folder = entries.begin(); folder != entries.end();) {
            const bool below = StickNames::same(folder.key(), path)
                || StickNames::key(folder.key()).startsWith(StickNames::key(path) + QLatin1Char('/'));
            folder = below ? entries.erase(folder) : std::next(folder);
        }
    }
    // A file at path, with the folders on its way.
    void add(const QString &path)
    {
        QString folder;
        const QStringList parts = path.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!finds(folder, parts.at(i)))
                entries[folder].append({parts.at(i), i + 1 < parts.size()});
            folder = StickPlan::joined(folder, spelled(folder, parts.at(i)));
        }
    }
    // The entry of folder that answers to name, as the stick spells it.
    QString spelled(const QString &folder, const QString &name) const
    {
        for (const StickPlan::Entry &entry : entries.value(folder)) {
            if (StickNames::same(entry.name, name))
                return entry.name;
        }
        return name;
    }
    bool finds(const QString &folder, const QString &name) const
    {
        for (const StickPlan::Entry &entry : entries.value(folder)) {
            if (StickNames::same(entry.name, name))
                return true;
        }
        for (const QString &alias : aliases.value(folder)) {
            if (StickNames::same(alias, name))
                return true;
        }
        return false;
    }
    // What a PC does to a name: a new case of it, in place.
    void recase(const QString &path, const QString &newName)
    {
        const QString folder = path.section(QLatin1Char('/'), 0, -2);
        for (StickPlan::Entry &entry : entries[folder]) {
            if (StickNames::same(entry.name, path.section(QLatin1Char('/'), -1)))
                entry.name = newName;
        }
        const QString newPath = StickPlan::joined(folder, newName);
        QMap<QString, QList<StickPlan::Entry>> moved;
        for (auto below = entries.begin(); below != entries.end();) {
            if (StickNames::same(below.key(), path)
                || StickNames::key(below.key()).startsWith(StickNames::key(path) + '/')) {
                moved.insert(newPath + below.key().mid(path.size()), below.value());
                below = entries.erase(below);
            } else {
                ++below;
            }
        }
        entries.insert(moved);
    }
};

// The serial number of the unit the runs are of, unless a test names
// another.
const QString kUnit = QStringLiteral("SN0042");

// One export onto the stick by the unit of that serial number: each unit
// path ("dicom:" before it for a DICOM file) placed as an export places it
// (blanks of every level "_"), the files added to the stick, the record
// left as the run leaves it. The stick paths, in the order of the files.
QStringList exportOnto(MemoryStick &stick, const QStringList &files, const QString &unit = kUnit)
{
    StickPlan plan([&stick](const QString &folder) { return stick.entries.value(folder); },
        [&stick](const QString &folder, const QString &name) { return stick.finds(folder, name); }, stick.record, unit);
    plan.reserve(&ReservedStickNames::isReserved);
    QStringList placed;
    for (QString unitPath : files) {
        const bool dicom = unitPath.startsWith(QLatin1String("dicom:"));
        if (dicom)
            unitPath = unitPath.mid(6);
        QList<StickPlan::Level> folders = StickPlan::foldersOf(unitPath);
        for (StickPlan::Level &folder : folders)
            folder.name.replace(QLatin1Char(' '), QLatin1Char('_'));
        QString name = unitPath.section(QLatin1Char('/'), -1).replace(QLatin1Char(' '), QLatin1Char('_'));
        if (dicom)
            name = name.left(name.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".dcm");
        placed << plan.place(folders, {QStringLiteral("/unit/") + unitPath, name, unitPath});
    }
    for (const QString &path : std::as_const(placed))
        stick.add(path);
    // Written as a run writes it, and read back.
    if (!files.isEmpty())
        stick.record = StickNameRecord::parse(plan.record().text());
    return placed;
}

// The lines of a record, "path <- unit name" where the names differ.
QStringList linesOf(const StickNameRecord &record)
{
    QStringList lines;
    for (const QString &path : record.stickPaths()) {
        const StickNameRecord::Line *line = record.line(path);
        lines << path + (line->isFolder ? QStringLiteral("/") : QString())
                + (line->unitName == StickPlan::lastPart(path) ? QString() : QStringLiteral(" <- ") + line->unitName);
    }
    return lines;
}

// Which unit entry each stick path stands for, over runs: no path ever
// holds files of two entries of the unit. The stick paths of the last run.
struct Ledger {
    QHash<QString, QString> patientOf; // a stick folder's key, to the unit folder whose files it holds
    QString failure;
    void note(const QString &unitPath, const QString &stickPath)
    {
        const QString unitFolder = unitPath.section(QLatin1Char('/'), 0, -2);
        const QString stickFolder = StickNames::key(stickPath.section(QLatin1Char('/'), 0, -2));
        const QString earlier = patientOf.value(stickFolder, unitFolder);
        if (earlier != unitFolder && failure.isEmpty())
            failure = QStringLiteral("%1 holds files of %2 and %3").arg(stickPath, earlier, unitFolder);
        patientOf.insert(stickFolder, unitFolder);
    }
};
} // namespace

class TestStickPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs one after the other on one stick: the name each file of the last
    // run takes, and across all runs no name shared, no entry moved and no
    // entry a PC made taken.
    void namesOfRuns_data()
    {
        QTest::addColumn<QStringList>("pcMade"); // entries a PC made first, "path|alias of its second level"
        QTest::addColumn<QList<QStringList>>("runs");
        QTest::addColumn<QStringList>("lastRun"); // where the last run's files go

        const QString rex = QStringLiteral("Patients/Rex/S1/a.jpg");
        QTest::newRow("case twins in one run") << QStringList() << QList<QStringList>{{rex, "Patients/REX/S1/a.jpg"}}
                                               << QStringList{rex, "Patients/REX~2/S1/a.jpg"};
        QTest::newRow("case twins, one run each, then both again")
            << QStringList() << QList<QStringList>{{rex}, {"Patients/REX/S1/b.jpg"}, {"Patients/REX/S1/b.jpg", rex}}
            << QStringList{"Patients/REX~2/S1/b.jpg", rex};
        QTest::newRow("characters FAT refuses, trailing dots and blanks")
            << QStringList()
            << QList<QStringList>{{"Patients/a?b/S1/x.jpg", "Patients/Tom.../S1/x.jpg", "Patients/Max /S1/x.jpg",
                   "Unassigned/c:d.jpg"}}
            << QStringList{
                   "Patients/a_b/S1/x.jpg", "Patients/Tom___/S1/x.jpg", "Patients/Max_/S1/x.jpg", "Unassigned/c_d.jpg"};
        QTest::newRow("an earlier export's files are its own again")
            << QStringList() << QList<QStringList>{{rex}, {rex}} << QStringList{rex};
        QTest::newRow("a name the stick holds in another case is another entry's") << QStringList{
            "Patients/REX/S1/a.jpg|"} << QList<QStringList>{{rex}} << QStringList{"Patients/Rex~2/S1/a.jpg"};
        QTest::newRow("a PC's folder of the unit's own name is the PC's") << QStringList{
            "Patients/Rex/S1/a.jpg|"} << QList<QStringList>{{rex}, {rex}} << QStringList{"Patients/Rex~2/S1/a.jpg"};
        QTest::newRow("the unit's top folders are its own on any stick")
            << QStringList{"Patients/Bella/S1/x.jpg|", "Unassigned/x.jpg|"}
            << QList<QStringList>{{rex, "Unassigned/y.jpg"}} << QStringList{rex, "Unassigned/y.jpg"};
        QTest::newRow("another top folder of the unit is entered only by the record's word")
            << QStringList{"DCIM/x.jpg|"} << QList<QStringList>{{"DCIM/y.jpg"}, {"DCIM/y.jpg"}}
            << QStringList{"DCIM~2/y.jpg"};
        QTest::newRow("aliases of a PC's folders")
            << QStringList{"Patients/R ex|REX~1", "Patients/Re x/S1/A.jpg|REX~2"}
            << QList<QStringList>{{rex, "Patients/REX/S1/A.jpg"}} << QStringList{rex, "Patients/REX~3/S1/A.jpg"};
        QTest::newRow("aliases of a PC's files")
            << QStringList{"Unassigned/s can.jpg|SCAN~1.JPG", "Unassigned/sca n.jpg|SCAN~2.JPG"}
            << QList<QStringList>{{"Unassigned/scan.jpg", "Unassigned/SCAN.jpg"}}
            << QStringList{"Unassigned/scan.jpg", "Unassigned/SCAN~3.jpg"};
        QTest::newRow("Rex. then Rex_") << QStringList()
                                        << QList<QStringList>{{"Patients/Rex./S1/a.jpg"}, {"Patients/Rex_/S1/b.jpg"}}
                                        << QStringList{"Patients/Rex_~2/S1/b.jpg"};
        QTest::newRow("Rex_ then Rex.") << QStringList()
                                        << QList<QStringList>{{"Patients/Rex_/S1/b.jpg"}, {"Patients/Rex./S1/a.jpg"}}
                                        << QStringList{"Patients/Rex_~2/S1/a.jpg"};
        QTest::newRow("Rex? then Rex*, then both")
            << QStringList()
            << QList<QStringList>{{"Patients/Rex?/S1/a.jpg"}, {"Patients/Rex*/S1/b.jpg"},
                   {"Patients/Rex*/S1/b.jpg", "Patients/Rex?/S1/a.jpg"}}
            << QStringList{"Patients/Rex_~2/S1/b.jpg", "Patients/Rex_/S1/a.jpg"};
        QTest::newRow("Rex Smith then Rex_Smith")
            << QStringList() << QList<QStringList>{{"Patients/Rex Smith/S1/a.jpg"}, {"Patients/Rex_Smith/S1/b.jpg"}}
            << QStringList{"Patients/Rex_Smith~2/S1/b.jpg"};
        QTest::newRow("a patient whose own name looks numbered")
            << QStringList()
            << QList<QStringList>{{"Patients/Rex_/S1/a.jpg"}, {"Patients/Rex./S1/b.jpg"}, {"Patients/Rex_~2/S1/c.jpg"},
                   {"Patients/Rex./S1/b.jpg"}}
            << QStringList{"Patients/Rex_~2/S1/b.jpg"};
        QTest::newRow("an image as DICOM, later a clip of its name")
            << QStringList()
            << QList<QStringList>{{"dicom:Patients/Rex/S1/heart.jpg"}, {"dicom:Patients/Rex/S1/heart.mp4"},
                   {"dicom:Patients/Rex/S1/heart.jpg", "dicom:Patients/Rex/S1/heart.mp4"}}
            << QStringList{"Patients/Rex/S1/heart.dcm", "Patients/Rex/S1/heart~2.dcm"};
        QTest::newRow("a copy and a DICOM file of one image are two entries")
            << QStringList()
            << QList<QStringList>{{"Patients/Rex/S1/heart.jpg"}, {"dicom:Patients/Rex/S1/heart.jpg"},
                   {"Patients/Rex/S1/heart.jpg"}}
            << QStringList{"Patients/Rex/S1/heart.jpg"};
        QTest::newRow("a patient added between runs changes no earlier name")
            << QStringList()
            << QList<QStringList>{{"Patients/Rex./S1/a.jpg", "Patients/Rex?/S1/a.jpg"},
                   {"Patients/Rex_/S1/a.jpg", "Patients/Rex?/S1/b.jpg", "Patients/Rex./S1/b.jpg"}}
            << QStringList{"Patients/Rex_~3/S1/a.jpg", "Patients/Rex_~2/S1/b.jpg", "Patients/Rex_/S1/b.jpg"};
        QTest::newRow("the record's own name is no file's")
            << QStringList() << QList<QStringList>{{QStringLiteral("quendal-names.txt")}}
            << QStringList{"quendal-names~2.txt"};
    }
    void namesOfRuns()
    {
        QFETCH(QStringList, pcMade);
        QFETCH(QList<QStringList>, runs);
        QFETCH(QStringList, lastRun);
        MemoryStick stick;
        QSet<QString> pcPaths;
        for (const QString &made : pcMade) {
            const QString path = made.section(QLatin1Char('|'), 0, 0);
            const QString alias = made.section(QLatin1Char('|'), 1);
            stick.add(path);
            // Below the unit's own top folders.
            pcPaths.insert(StickNames::key(path.section(QLatin1Char('/'), 0, 1)));
            // The alias is the one of path's second level, in its first.
            if (!alias.isEmpty())
                stick.aliases[path.section(QLatin1Char('/'), 0, 0)] << alias;
        }
        // Every stick path ever given, to the unit entry it stands for.
        QHash<QString, QString> standsFor;
        QHash<QString, QString> nameOf;
        QStringList last;
        for (const QStringList &run : std::as_const(runs)) {
            last = exportOnto(stick, run);
            for (qsizetype i = 0; i < run.size(); ++i) {
                QVERIFY2(!last.at(i).isEmpty(), qPrintable(run.at(i)));
                const QString key = StickNames::key(last.at(i));
                QVERIFY2(!pcPaths.contains(StickNames::key(last.at(i).section(QLatin1Char('/'), 0, 1))),
                    qPrintable(run.at(i) + QStringLiteral(" went into a PC's entry ") + last.at(i)));
                QVERIFY2(standsFor.value(key, run.at(i)) == run.at(i),
                    qPrintable(QStringLiteral("%1 and %2 on %3").arg(standsFor.value(key), run.at(i), last.at(i))));
                QVERIFY2(nameOf.value(run.at(i), last.at(i)) == last.at(i),
                    qPrintable(
                        QStringLiteral("%1 moved from %2 to %3").arg(run.at(i), nameOf.value(run.at(i)), last.at(i))));
                standsFor.insert(key, run.at(i));
                nameOf.insert(run.at(i), last.at(i));
            }
        }
        QCOMPARE(last, lastRun);
    }

    // The record lists every name a run made, folders and files, with the
    // unit's name where it differs, and reads back as it was written,
    // whatever the names hold. A line that is none of ours makes a record
    // that is not whole.
    void theRecordListsEveryNameItMade()
    {
        MemoryStick stick;
        const QStringList placed = exportOnto(stick,
            {QStringLiteral("Patients/Rex./S1/a.jpg"), QStringLiteral("Patients/Rex./S1/b.jpg"),
                QStringLiteral("Patients/Bella/S 2/c.jpg"), QStringLiteral("dicom:Patients/Bella/S 2/d.jpg")});
        QCOMPARE(placed,
            (QStringList{"Patients/Rex_/S1/a.jpg", "Patients/Rex_/S1/b.jpg", "Patients/Bella/S_2/c.jpg",
                "Patients/Bella/S_2/d.dcm"}));
        QVERIFY(stick.record.isWhole());
        QCOMPARE(linesOf(stick.record),
            (QStringList{"Patients/", "Patients/Bella/", "Patients/Bella/S_2/ <- S 2", "Patients/Bella/S_2/c.jpg",
                "Patients/Bella/S_2/d.dcm <- d.jpg", "Patients/Rex_/ <- Rex.", "Patients/Rex_/S1/",
                "Patients/Rex_/S1/a.jpg", "Patients/Rex_/S1/b.jpg"}));
        QCOMPARE(stick.record.unitPathOf(QStringLiteral("patients/REX_/s1/A.JPG")),
            QStringLiteral("Patients/Rex./S1/a.jpg"));
        QCOMPARE(stick.record.unitPathOf(QStringLiteral("Patients/Max")), QString());

        StickNameRecord odd;
        odd.set(QStringLiteral("Patients"), QStringLiteral("Patients"), true);
        odd.set(QStringLiteral("Patients/Tab_"), QStringLiteral("Tab\there\\ and\nline\r"), true);
        odd.set(QStringLiteral("Patients/Zoë_"), QStringLiteral("Zoë?"), true);
        // A line whose folder has none is written all the same.
        odd.set(QStringLiteral("Patients/Lost/S1"), QStringLiteral("S1"), true);
        // Names that begin with what begins a comment or a file.
        odd.set(QStringLiteral("#12"), QStringLiteral("#12"), true);
        odd.set(QStringLiteral("\uFEFFBOM"), QStringLiteral("\uFEFFBOM"), true);
        const QByteArray text = odd.text();
        QCOMPARE(StickNameRecord::parse(text), odd);
        QVERIFY(StickNameRecord::parse(text).isWhole());
        QVERIFY(text.startsWith("# "));
        QVERIFY(text.contains("\nPatients/Tab_/\tTab\\there\\\\ and\\nline\\r\n"));
        // A byte-order mark a PC editor puts first changes nothing.
        QVERIFY(StickNameRecord::parse("\xEF\xBB\xBF" + text).isWhole());

        const auto whole = [&text](const QByteArray &from, const QByteArray &to) {
            return StickNameRecord::parse(QByteArray(text).replace(from, to)).isWhole();
        };
        QVERIFY(!whole("Patients/Zo", "patients/Zo")); // a line changed
        QVERIFY(!whole("Patients/Tab_/\t", "Patients/Tab_/\t\t")); // a line none of ours
        QVERIFY(!whole("# end: 6 names", "# end: 5 names"));
        QVERIFY(!whole("# end:", "Patients/Rex\n# end:")); // a line added
        QVERIFY(!whole("\n# end", "\nPatients/\n# end")); // one entry twice
        QVERIFY(!StickNameRecord::parse(text.left(text.lastIndexOf("# end"))).isWhole());
        // A level of dots alone is no name the stick holds (FAT leaves a
        // name's trailing dots out) nor one the rule gives: no line.
        QCOMPARE(StickNameRecord::parse("Patients/\n..../\nPatients/.../\nPatients/.../S1/\n").stickPaths(),
            QStringList{QStringLiteral("Patients")});
        // The form of the earlier records: a line per changed name with the
        // unit's path, never whole now.
        QVERIFY(!StickNameRecord::parse("Patients/Rex_\tPatients/Rex.\n# end: 1 lines, check 0\n").isWhole());
    }

    // Two records are the same only with the same lines, each spelled alike
    // and standing for the same entry of the same kind: a run writes its
    // record unless the stick's says just that. Whole or not is not theirs
    // to tell.
    void recordsAreTheSameOnlyLineForLine_data()
    {
        QTest::addColumn<QStringList>("ours"); // stick path, "/" for a folder, <TAB> unit name
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<bool>("same");
        const QStringList rex{"Patients/", "Patients/Rex_/\tRex.", "Patients/Rex_/S1/"};
        QTest::newRow("the same lines") << rex << QStringList{"Patients/Rex_/S1/", "Patients/", "Patients/Rex_/\tRex."}
                                        << true;
        QTest::newRow("another unit name")
            << rex << QStringList{"Patients/", "Patients/Rex_/", "Patients/Rex_/S1/"} << false;
        QTest::newRow("a file for a folder")
            << rex << QStringList{"Patients/", "Patients/Rex_/\tRex.", "Patients/Rex_/S1"} << false;
        QTest::newRow("a name in another case")
            << rex << QStringList{"Patients/", "Patients/REX_/\tRex.", "Patients/REX_/S1/"} << false;
        QTest::newRow("a line more") << rex << (QStringList(rex) << "Patients/Rex_/S1/a.jpg") << false;
        QTest::newRow("no lines") << QStringList() << QStringList() << true;
    }
    void recordsAreTheSameOnlyLineForLine()
    {
        QFETCH(QStringList, ours);
        QFETCH(QStringList, theirs);
        QFETCH(bool, same);
        const StickNameRecord a = recordOfLines(ours);
        const StickNameRecord b = recordOfLines(theirs);
        QCOMPARE(a == b, same);
        QCOMPARE(b == a, same);
        // As read from a stick, whole or cut short, the same.
        const StickNameRecord read = StickNameRecord::parse(b.text());
        QByteArray cut = b.text();
        cut.truncate(cut.lastIndexOf("# end"));
        const StickNameRecord cutShort = StickNameRecord::parse(cut);
        QVERIFY(!cutShort.isWhole());
        QCOMPARE(a == read, same);
        QCOMPARE(a == cutShort, same);
    }

    // The record names the unit whose names it lists, in a line its last
    // line sums with the names: the serial number reads back as written,
    // and a record whose unit's line was changed, taken out, put in or
    // moved by hand is not whole. A record of the earlier form (no unit's
    // line) and one of a unit that did not know its serial number are whole
    // and speak for no unit.
    void theRecordNamesItsUnit_data()
    {
        QTest::addColumn<QString>("unit"); // "-": none set, the earlier form
        QTest::addColumn<QByteArray>("from"); // an edit of the text
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("whole");
        QTest::newRow("as written") << "S1" << QByteArray() << QByteArray() << true;
        QTest::newRow("blanks, tabs and a backslash in it") << " S\\1\t 2 " << QByteArray() << QByteArray() << true;
        QTest::newRow("of a unit without a serial number") << "" << QByteArray() << QByteArray() << true;
        QTest::newRow("of the earlier form") << "-" << QByteArray() << QByteArray() << true;
        QTest::newRow("the serial number changed")
            << "S1" << QByteArray("# unit: S1\n") << QByteArray("# unit: S2\n") << false;
        QTest::newRow("the unit's line taken out") << "S1" << QByteArray("# unit: S1\n") << QByteArray() << false;
        QTest::newRow("a unit's line put into the earlier form")
            << "-" << QByteArray("\nPatients/\n") << QByteArray("\n# unit: S1\nPatients/\n") << false;
        QTest::newRow("a second unit's line")
            << "S1" << QByteArray("# unit: S1\n") << QByteArray("# unit: S1\n# unit: S1\n") << false;
        QTest::newRow("the unit's line after the names")
            << "S1" << QByteArray("# unit: S1\nPatients/\n") << QByteArray("Patients/\n# unit: S1\n") << false;
        QTest::newRow("a serial number given to a unit without one")
            << "" << QByteArray("# unit:\n") << QByteArray("# unit: S1\n") << false;
    }
    void theRecordNamesItsUnit()
    {
        QFETCH(QString, unit);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, whole);
        StickNameRecord record;
        if (unit != QLatin1String("-"))
            record.setUnit(unit);
        record.set(QStringLiteral("Patients"), QStringLiteral("Patients"), true);
        record.set(QStringLiteral("Patients/Rex_"), QStringLiteral("Rex."), true);
        QByteArray text = record.text();
        if (!from.isEmpty()) {
            QVERIFY(text.contains(from));
            text.replace(from, to);
        }
        const StickNameRecord read = StickNameRecord::parse(text);
        QCOMPARE(read.isWhole(), whole);
        QCOMPARE(read, record);
        if (!whole)
            return;
        const QString serial = unit.trimmed();
        QCOMPARE(read.unit(), unit == QLatin1String("-") ? std::nullopt : std::optional<QString>(serial));
        QCOMPARE(read.speaksFor(serial), unit != QLatin1String("-") && !serial.isEmpty());
        QVERIFY(!read.speaksFor(QStringLiteral("S9")));
        QCOMPARE(read.text(), record.text());
    }

    // Two units on one stick, each with its own "Rex" and "REX" of the same
    // session and file names. The record speaks for the unit that wrote it:
    // that unit finds its names again, the other takes none of them, and
    // the record the other leaves lists its own names alone, so the first
    // unit, after it, finds none of its earlier names its own either. No
    // stick folder ever holds files of two units' patients.
    void anotherUnitsRecordIsNoneOfThisUnits()
    {
        MemoryStick stick;
        Ledger ledger;
        const QStringList files{QStringLiteral("Patients/Rex/S1/X.jpg"), QStringLiteral("Patients/REX/S1/X.jpg")};
        const auto run = [&](const QString &unit) {
            const QStringList placed = exportOnto(stick, files, unit);
            for (qsizetype i = 0; i < files.size(); ++i)
                ledger.note(unit + QLatin1Char('/') + files.at(i), placed.at(i));
            return placed;
        };
        const QStringList first = run(QStringLiteral("A"));
        QCOMPARE(first, (QStringList{"Patients/Rex/S1/X.jpg", "Patients/REX~2/S1/X.jpg"}));
        QCOMPARE(run(QStringLiteral("A")), first);
        const QStringList other = run(QStringLiteral("B"));
        QCOMPARE(other, (QStringList{"Patients/Rex~3/S1/X.jpg", "Patients/REX~4/S1/X.jpg"}));
        QCOMPARE(stick.record.unit(), std::optional<QString>(QStringLiteral("B")));
        QCOMPARE(linesOf(stick.record),
            (QStringList{"Patients/", "Patients/Rex~3/ <- Rex", "Patients/Rex~3/S1/", "Patients/Rex~3/S1/X.jpg",
                "Patients/REX~4/ <- REX", "Patients/REX~4/S1/", "Patients/REX~4/S1/X.jpg"}));
        QCOMPARE(run(QStringLiteral("B")), other);
        const QStringList again = run(QStringLiteral("A"));
        QCOMPARE(again, (QStringList{"Patients/Rex~5/S1/X.jpg", "Patients/REX~6/S1/X.jpg"}));
        QVERIFY2(ledger.failure.isEmpty(), qPrintable(ledger.failure));
    }

    // A record lost or damaged between two runs, on a unit that holds
    // "Rex." and "Rex_": the stick's "Rex_" holds Rex.'s files, and nothing
    // whole says so. Rex_ never takes that folder, whatever runs of other
    // patients come between (each writes a whole record: the name stays in
    // doubt in it); Rex. takes a new one too, the line a hint and no more.
    void aNameInDoubtIsNeverTaken_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("between"); // exported after the damage, before Rex_
        QTest::newRow("deleted") << "deleted" << QStringList();
        QTest::newRow("cut short") << "cut short" << QStringList();
        QTest::newRow("a line removed by hand") << "line removed" << QStringList();
        QTest::newRow("a line in another case") << "other case" << QStringList();
        QTest::newRow("written in the earlier form") << "old form" << QStringList();
        QTest::newRow("deleted, another patient between") << "deleted" << QStringList{"Patients/Tom./S1/t.jpg"};
        QTest::newRow("deleted, a look-alike patient between")
            << "deleted" << QStringList{"Patients/MAX/S1/m.jpg", "Patients/Max/S1/m.jpg"};
        QTest::newRow("cut short, two runs between")
            << "cut short" << QStringList{"Patients/Tom./S1/t.jpg", "Unassigned/u.jpg"};
    }
    void aNameInDoubtIsNeverTaken()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, between);
        MemoryStick stick;
        Ledger ledger;
        const auto run = [&](const QString &unitPath) {
            const QString placed = exportOnto(stick, {unitPath}).value(0);
            ledger.note(unitPath, placed);
            return placed;
        };
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/a.jpg")), QStringLiteral("Patients/Rex_/S1/a.jpg"));
        QByteArray text = stick.record.text();
        QVERIFY(StickNameRecord::parse(text).isWhole());
        const QByteArray line = "Patients/Rex_/\tRex.\n";
        QVERIFY(text.contains(line));
        if (damage == QLatin1String("deleted")) {
            text.clear();
        } else if (damage == QLatin1String("cut short")) {
            text.truncate(text.lastIndexOf("# end"));
        } else if (damage == QLatin1String("line removed")) {
            text.replace(line, QByteArray());
        } else if (damage == QLatin1String("other case")) {
            text.replace(line, "Patients/REX_/\tRex.\n");
        } else {
            text = "Patients/Rex_\tPatients/Rex.\n# end: 1 lines, check 0\n";
        }
        stick.record = StickNameRecord::parse(text);
        QVERIFY(!stick.record.isWhole());
        for (const QString &other : between)
            run(other);
        QCOMPARE(run(QStringLiteral("Patients/Rex_/S1/b.jpg")), QStringLiteral("Patients/Rex_~2/S1/b.jpg"));
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/c.jpg")), QStringLiteral("Patients/Rex_~3/S1/c.jpg"));
        // And once more each, the record whole again: each where it went.
        QVERIFY(stick.record.isWhole());
        QCOMPARE(run(QStringLiteral("Patients/Rex_/S1/b.jpg")), QStringLiteral("Patients/Rex_~2/S1/b.jpg"));
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/c.jpg")), QStringLiteral("Patients/Rex_~3/S1/c.jpg"));
        QVERIFY2(ledger.failure.isEmpty(), qPrintable(ledger.failure));
        QVERIFY(!stick.record.line(QStringLiteral("Patients/Rex_")));
    }

    // A PC that changes only the case of a name (Windows does it in place)
    // leaves the same entry to the stick, and so to the record: its entry
    // finds it again, under its new spelling, and the patient of that
    // spelling takes a name of its own.
    void aNewCaseOfANameIsTheSameEntry()
    {
        MemoryStick stick;
        Ledger ledger;
        const auto run = [&](const QString &unitPath) {
            const QString placed = exportOnto(stick, {unitPath}).value(0);
            ledger.note(unitPath, placed);
            return placed;
        };
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/a.jpg")), QStringLiteral("Patients/Rex_/S1/a.jpg"));
        stick.recase(QStringLiteral("Patients/Rex_"), QStringLiteral("rex_"));
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/b.jpg")), QStringLiteral("Patients/rex_/S1/b.jpg"));
        QCOMPARE(run(QStringLiteral("Patients/rex_/S1/a.jpg")), QStringLiteral("Patients/rex_~2/S1/a.jpg"));
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/a.jpg")), QStringLiteral("Patients/rex_/S1/a.jpg"));
        QVERIFY2(ledger.failure.isEmpty(), qPrintable(ledger.failure));
    }

    // A name a whole record does not list is nobody's the unit knows: no
    // entry takes it, even the one whose own name it is.
    void aNameAWholeRecordDoesNotListIsNobodys()
    {
        MemoryStick stick;
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Max/S1/a.jpg")}),
            QStringList{QStringLiteral("Patients/Max/S1/a.jpg")});
        stick.add(QStringLiteral("Patients/Rex_/S1/b.jpg")); // a PC's
        stick.add(QStringLiteral("Patients/Max/S1/c.jpg")); // a PC's, in the unit's folder
        QVERIFY(stick.record.isWhole());
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex_/S1/b.jpg"), QStringLiteral("Patients/Max/S1/c.jpg")}),
            (QStringList{QStringLiteral("Patients/Rex_~2/S1/b.jpg"), QStringLiteral("Patients/Max/S1/c~2.jpg")}));
    }

    // Lines no export could have written (crafted, or a PC's edit), in a
    // record that is whole all the same: each names an entry the rule never
    // gives the unit's entry it lists. None is taken; the PC's entries stay.
    void aLineNoRunCouldHaveWrittenIsNone_data()
    {
        QTest::addColumn<QStringList>("onTheStick"); // entries a PC or an earlier run left
        QTest::addColumn<QStringList>("lines"); // stick path, "/" for a folder, <TAB> unit name
        QTest::addColumn<QString>("file"); // exported
        QTest::addColumn<QString>("expected");
        QTest::newRow("a PC's file for the unit's file")
            << QStringList{"Patients/Max/S1/report.jpg"}
            << QStringList{"Patients/", "Patients/Max/", "Patients/Max/S1/", "Patients/Max/S1/report.jpg\ta.jpg"}
            << "Patients/Max/S1/a.jpg"
            << "Patients/Max/S1/a.jpg";
        QTest::newRow("a PC's folder for the unit's folder")
            << QStringList{"Photos/x.jpg"} << QStringList{"Photos/\tPatients"} << "Patients/Rex/S1/a.jpg"
            << "Patients/Rex/S1/a.jpg";
        QTest::newRow("another patient's folder")
            << QStringList{"Patients/Bella/S1/a.jpg"} << QStringList{"Patients/", "Patients/Bella/\tRex"}
            << "Patients/Rex/S1/a.jpg"
            << "Patients/Rex/S1/a.jpg";
        QTest::newRow("another patient's folder, numbered")
            << QStringList{"Patients/Bella~2/S1/a.jpg"} << QStringList{"Patients/", "Patients/Bella~2/\tRex"}
            << "Patients/Rex/S1/a.jpg"
            << "Patients/Rex/S1/a.jpg";
        QTest::newRow("a file's line for a folder")
            << QStringList{"Patients/Rex"} << QStringList{"Patients/", "Patients/Rex"} << "Patients/Rex/S1/a.jpg"
            << "Patients/Rex~2/S1/a.jpg";
        QTest::newRow("a numbered name the rule gives is one")
            << QStringList{"Patients/Rex_~7/S1/a.jpg"}
            << QStringList{"Patients/", "Patients/Rex_~7/\tRex.", "Patients/Rex_~7/S1/", "Patients/Rex_~7/S1/a.jpg"}
            << "Patients/Rex./S1/b.jpg"
            << "Patients/Rex_~7/S1/b.jpg";
    }
    void aLineNoRunCouldHaveWrittenIsNone()
    {
        QFETCH(QStringList, onTheStick);
        QFETCH(QStringList, lines);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        MemoryStick stick;
        for (const QString &path : onTheStick)
            stick.add(path);
        StickNameRecord crafted;
        crafted.setUnit(kUnit);
        for (const QString &line : lines) {
            const QString path = line.section(QLatin1Char('\t'), 0, 0);
            const bool isFolder = path.endsWith(QLatin1Char('/'));
            const QString stickPath = isFolder ? path.chopped(1) : path;
            const QString unitName =
                line.contains(QLatin1Char('\t')) ? line.section(QLatin1Char('\t'), 1) : StickPlan::lastPart(stickPath);
            crafted.set(stickPath, unitName, isFolder);
        }
        stick.record = StickNameRecord::parse(crafted.text());
        QVERIFY(stick.record.isWhole());
        QCOMPARE(exportOnto(stick, {file}), QStringList{expected});
    }

    // A name the stick no longer holds leaves the record, with every line
    // below it, where a run looks at its folder: whoever comes next may
    // take it.
    void theRecordForgetsNamesGone()
    {
        MemoryStick stick;
        exportOnto(stick, {QStringLiteral("Patients/Rex./S1/a.jpg")});
        QCOMPARE(linesOf(stick.record),
            (QStringList{"Patients/", "Patients/Rex_/ <- Rex.", "Patients/Rex_/S1/", "Patients/Rex_/S1/a.jpg"}));
        stick.remove(QStringLiteral("Patients/Rex_")); // a PC removed the folder
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex_/S1/b.jpg")}), QStringList{"Patients/Rex_/S1/b.jpg"});
        QCOMPARE(linesOf(stick.record),
            (QStringList{"Patients/", "Patients/Rex_/", "Patients/Rex_/S1/", "Patients/Rex_/S1/b.jpg"}));
    }

    // The same when another patient's run comes between: Rex.'s line goes
    // with the folder a PC removed, and a "Rex_" the PC makes afterwards is
    // the PC's, not Rex.'s.
    void aNameGoneIsNotTakenBackFromAPC()
    {
        MemoryStick stick;
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex./S1/a.jpg")}),
            QStringList{QStringLiteral("Patients/Rex_/S1/a.jpg")});
        stick.remove(QStringLiteral("Patients/Rex_"));
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Max/S1/m.jpg")}),
            QStringList{QStringLiteral("Patients/Max/S1/m.jpg")});
        QVERIFY(!stick.record.line(QStringLiteral("Patients/Rex_")));
        stick.add(QStringLiteral("Patients/Rex_/S1/x.jpg"));
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex./S1/a.jpg")}),
            QStringList{QStringLiteral("Patients/Rex_~2/S1/a.jpg")});
    }

    // A run that ended before it made its names leaves no line for a name
    // it never made, and keeps the lines of the names it found.
    void aRunsRecordListsOnlyNamesMade()
    {
        MemoryStick stick;
        exportOnto(stick, {QStringLiteral("Patients/Rex./S1/a.jpg")});
        StickPlan plan(
            [&stick](const QString &folder) { return stick.entries.value(folder); }, {}, stick.record, kUnit);
        QCOMPARE(plan.place(StickPlan::foldersOf(QStringLiteral("Patients/Rex./S2/b.jpg")),
                     {QStringLiteral("b"), QStringLiteral("b.jpg"), QStringLiteral("Patients/Rex./S2/b.jpg")}),
            QStringLiteral("Patients/Rex_/S2/b.jpg"));
        QCOMPARE(plan.place(StickPlan::foldersOf(QStringLiteral("Patients/Max/S1/m.jpg")),
                     {QStringLiteral("m"), QStringLiteral("m.jpg"), QStringLiteral("Patients/Max/S1/m.jpg")}),
            QStringLiteral("Patients/Max/S1/m.jpg"));
        const StickNameRecord made =
            plan.record([](const QString &path) { return path == QLatin1String("Patients/Rex_/S2"); });
        QCOMPARE(linesOf(made),
            (QStringList{"Patients/", "Patients/Rex_/ <- Rex.", "Patients/Rex_/S1/", "Patients/Rex_/S1/a.jpg",
                "Patients/Rex_/S2/"}));
    }
};

QTEST_GUILESS_MAIN(TestStickPlan)
#include "tst_stickplan.moc"
