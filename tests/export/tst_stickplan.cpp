// The one planner of names on a stick, against a stick kept in memory that
// answers as FAT does: names compared without regard to case, and short
// "8.3" aliases that its lookup finds although no listing shows them. Runs
// follow one another on the same stick, each leaving its files and the
// names record as a run does; whatever the order of the runs, one entry of
// the unit always lands on one name and two never on one.

#include "StickNameRecord.h"
#include "StickNames.h"
#include "StickPlan.h"

#include <QMap>
#include <QSet>
#include <QTest>

namespace {
// A stick in memory: its entries by folder, the aliases its lookup answers
// to, and its names record; and the unit whose files go onto it (every
// file a run exports is on the unit from then on).
struct MemoryStick {
    QMap<QString, QStringList> entries;
    QMap<QString, QStringList> aliases;
    StickNameRecord record;
    QSet<QString> unit;
    // Whether the stick holds a record file (record: what it read as).
    bool hasRecord = false;

    // The entries of a folder of the unit, each wanting its name with
    // blanks "_", as an export writes it.
    QList<StickPlan::UnitEntry> unitEntries(const QString &folder) const
    {
        QSet<QString> names;
        for (const QString &path : unit) {
            const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
            if (path.startsWith(prefix))
                names.insert(path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0));
        }
        QList<StickPlan::UnitEntry> listed;
        for (const QString &name : std::as_const(names))
            listed.append({name, QString(name).replace(QLatin1Char(' '), QLatin1Char('_'))});
        return listed;
    }
    void remove(const QString &path)
    {
        entries[path.section(QLatin1Char('/'), 0, -2)].removeAll(path.section(QLatin1Char('/'), -1));
        for (auto folder = entries.begin(); folder != entries.end();) {
            const bool below = folder.key() == path || folder.key().startsWith(path + QLatin1Char('/'));
            folder = below ? entries.erase(folder) : std::next(folder);
        }
    }

    void add(const QString &path)
    {
        QString folder;
        for (const QString &part : path.split(QLatin1Char('/'))) {
            if (!entries.value(folder).contains(part))
                entries[folder] << part;
            folder = folder.isEmpty() ? part : folder + QLatin1Char('/') + part;
        }
    }
    bool finds(const QString &folder, const QString &name) const
    {
        const QString key = StickNames::key(name);
        for (const QString &entry : entries.value(folder) + aliases.value(folder)) {
            if (StickNames::key(entry) == key)
                return true;
        }
        return false;
    }
};

// One export onto the stick: each unit path ("dicom:" before it for a DICOM
// file) placed as an export places it (blanks of every level "_"), the
// files added to the stick, the record left as the run leaves it. The
// stick paths, in the order of the files.
QStringList exportOnto(MemoryStick &stick, const QStringList &files)
{
    for (const QString &file : files)
        stick.unit.insert(file.startsWith(QLatin1String("dicom:")) ? file.mid(6) : file);
    StickPlan plan([&stick](const QString &folder) { return stick.entries.value(folder); },
        [&stick](const QString &folder, const QString &name) { return stick.finds(folder, name); }, stick.record);
    plan.reserve(QString(), StickNameRecord::fileName());
    plan.setUnitListing([&stick](const QString &folder) { return stick.unitEntries(folder); });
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
    // Written, as a run writes it, where the stick needs it.
    if (plan.recordChanges(stick.hasRecord)) {
        stick.record = StickNameRecord::parse(plan.record().text());
        stick.hasRecord = true;
    }
    return placed;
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
    // run takes, and across all runs no name shared and no entry moved.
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
        QTest::newRow("a PC's file of the same name is replaced, as an export always did")
            << QStringList{"Patients/Rex/S1/a.jpg|"} << QList<QStringList>{{rex}} << QStringList{rex};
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
        stick.record = StickNameRecord::parse(QByteArray());
        QSet<QString> pcPaths;
        for (const QString &made : pcMade) {
            const QString path = made.section(QLatin1Char('|'), 0, 0);
            const QString alias = made.section(QLatin1Char('|'), 1);
            stick.add(path);
            pcPaths.insert(StickNames::key(path));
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
                QVERIFY2(!pcPaths.contains(key) || last.at(i) == run.at(i),
                    qPrintable(run.at(i) + QStringLiteral(" took a PC's entry ") + last.at(i)));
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

    // The record lists each name that is not the unit's own (a folder
    // once, not every file in it), and reads back as it was written,
    // whatever the names hold.
    void theRecordListsChangedNames()
    {
        MemoryStick stick;
        const QStringList placed = exportOnto(stick,
            {QStringLiteral("Patients/Rex./S1/a.jpg"), QStringLiteral("Patients/Rex./S1/b.jpg"),
                QStringLiteral("Patients/Bella/S 2/c.jpg"), QStringLiteral("dicom:Patients/Bella/S 2/d.jpg"),
                QStringLiteral("Patients/Bella/S1/e.jpg")});
        QCOMPARE(placed,
            (QStringList{"Patients/Rex_/S1/a.jpg", "Patients/Rex_/S1/b.jpg", "Patients/Bella/S_2/c.jpg",
                "Patients/Bella/S_2/d.dcm", "Patients/Bella/S1/e.jpg"}));
        QCOMPARE(stick.record.stickPaths(),
            (QStringList{"Patients/Bella/S_2", "Patients/Bella/S_2/d.dcm", "Patients/Rex_"}));
        QCOMPARE(stick.record.unitPathOf(QStringLiteral("Patients/Rex_")), QStringLiteral("Patients/Rex."));
        QCOMPARE(stick.record.unitPathOf(QStringLiteral("Patients/Bella/S_2/d.dcm")),
            QStringLiteral("Patients/Bella/S 2/d.jpg"));
        QCOMPARE(StickNameRecord::parse(stick.record.text()), stick.record);

        StickNameRecord odd;
        odd.set(QStringLiteral("Patients/Tab_"), QStringLiteral("Patients/Tab\there\\ and\nline\r"));
        odd.set(QStringLiteral("Patients/Zoë_"), QStringLiteral("Patients/Zoë?"));
        const QByteArray text = odd.text();
        QCOMPARE(StickNameRecord::parse(text), odd);
        QVERIFY(text.startsWith("# "));
        QVERIFY(text.contains("Patients/Tab_\tPatients/Tab\\there\\\\ and\\nline\\r\n"));
        // A line that is none of ours is left out, the others read.
        QCOMPARE(StickNameRecord::parse("a\tb\nc\n\\q\td\ne\tf\tg\nh_\th?\n").stickPaths(), (QStringList{"a", "h_"}));
    }

    // A record lost or damaged between two runs, on a unit that holds
    // "Rex." and "Rex_": the stick's "Rex_" holds Rex.'s files, and nothing
    // whole says so. Rex_ never takes that folder; Rex. takes it again only
    // where a line for it can still be read as one the rule gives it.
    void aNameInDoubtIsNeverTaken_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("rexAgain"); // where Rex.'s next file goes
        QTest::newRow("deleted") << "deleted"
                                 << "Patients/Rex_~3/S1/c.jpg";
        QTest::newRow("cut short") << "cut short"
                                   << "Patients/Rex_/S1/c.jpg";
        QTest::newRow("a line removed by hand") << "line removed"
                                                << "Patients/Rex_~3/S1/c.jpg";
        QTest::newRow("a line in another case") << "other case"
                                                << "Patients/Rex_~3/S1/c.jpg";
        QTest::newRow("written before records were whole") << "old form"
                                                           << "Patients/Rex_/S1/c.jpg";
    }
    void aNameInDoubtIsNeverTaken()
    {
        QFETCH(QString, damage);
        QFETCH(QString, rexAgain);
        MemoryStick stick;
        stick.record = StickNameRecord::parse(QByteArray());
        stick.unit = {QStringLiteral("Patients/Rex./S1/a.jpg"), QStringLiteral("Patients/Rex_/S1/b.jpg")};
        Ledger ledger;
        const auto run = [&](const QString &unitPath) {
            const QString placed = exportOnto(stick, {unitPath}).value(0);
            ledger.note(unitPath, placed);
            return placed;
        };
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/a.jpg")), QStringLiteral("Patients/Rex_/S1/a.jpg"));
        QByteArray text = stick.record.text();
        QVERIFY(StickNameRecord::parse(text).isWhole());
        const QByteArray line = "Patients/Rex_\tPatients/Rex.\n";
        QVERIFY(text.contains(line));
        if (damage == QLatin1String("deleted")) {
            text.clear();
            stick.hasRecord = false;
        } else if (damage == QLatin1String("cut short")) {
            text.truncate(text.lastIndexOf("# end"));
        } else if (damage == QLatin1String("line removed")) {
            text.replace(line, QByteArray());
        } else if (damage == QLatin1String("other case")) {
            text.replace(line, "Patients/REX_\tPatients/Rex.\n");
        } else {
            text.replace(text.mid(text.lastIndexOf("# end")), QByteArray());
            text.replace("# The last line", "# An earlier line");
        }
        stick.record = StickNameRecord::parse(text);
        QVERIFY(!stick.record.isWhole());
        QCOMPARE(run(QStringLiteral("Patients/Rex_/S1/b.jpg")), QStringLiteral("Patients/Rex_~2/S1/b.jpg"));
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/c.jpg")), rexAgain);
        // And once more each, the record whole again: each where it went.
        QCOMPARE(run(QStringLiteral("Patients/Rex_/S1/b.jpg")), QStringLiteral("Patients/Rex_~2/S1/b.jpg"));
        QCOMPARE(run(QStringLiteral("Patients/Rex./S1/c.jpg")), rexAgain);
        QVERIFY2(ledger.failure.isEmpty(), qPrintable(ledger.failure));
    }

    // A name taken while another entry of the unit could have it leaves a
    // whole record, even without a line: the next run may then trust that
    // the name is the unit's own. Without the record it is in doubt.
    void aWholeRecordSaysWhoseAnUnlistedNameIs()
    {
        MemoryStick stick;
        stick.record = StickNameRecord::parse(QByteArray());
        stick.unit = {QStringLiteral("Patients/Rex./S1/a.jpg"), QStringLiteral("Patients/Rex_/S1/b.jpg")};
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex_/S1/b.jpg")}),
            QStringList{QStringLiteral("Patients/Rex_/S1/b.jpg")});
        QVERIFY(stick.hasRecord);
        QVERIFY(stick.record.isEmpty());
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex_/S1/b.jpg")}),
            QStringList{QStringLiteral("Patients/Rex_/S1/b.jpg")});
        stick.record = StickNameRecord::parse(QByteArray());
        stick.hasRecord = false;
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex_/S1/b.jpg")}),
            QStringList{QStringLiteral("Patients/Rex_~2/S1/b.jpg")});
        // Where no other entry could have a name, the record says nothing.
        MemoryStick alone;
        alone.record = StickNameRecord::parse(QByteArray());
        QCOMPARE(exportOnto(alone, {QStringLiteral("Patients/Max/S1/a.jpg")}),
            QStringList{QStringLiteral("Patients/Max/S1/a.jpg")});
        QVERIFY(!alone.hasRecord);
        QCOMPARE(exportOnto(alone, {QStringLiteral("Patients/Max/S1/a.jpg")}),
            QStringList{QStringLiteral("Patients/Max/S1/a.jpg")});
    }

    // Lines no export could have written (crafted, or a PC's edit), in a
    // record that is whole all the same: each names an entry the rule never
    // gives the unit path it lists. None is taken; the PC's entries stay.
    void aLineNoRunCouldHaveWrittenIsNone_data()
    {
        QTest::addColumn<QStringList>("onTheStick"); // entries a PC or an earlier run left
        QTest::addColumn<QString>("line"); // stick path <TAB> unit path
        QTest::addColumn<QString>("file"); // exported
        QTest::addColumn<QString>("expected");
        QTest::newRow("a PC's file for the unit's file")
            << QStringList{"Patients/Max/S1/report.jpg"} << "Patients/Max/S1/report.jpg\tPatients/Max/S1/a.jpg"
            << "Patients/Max/S1/a.jpg"
            << "Patients/Max/S1/a.jpg";
        QTest::newRow("a PC's folder for the unit's folder") << QStringList{"Photos/x.jpg"} << "Photos\tPatients"
                                                             << "Patients/Rex/S1/a.jpg"
                                                             << "Patients/Rex/S1/a.jpg";
        QTest::newRow("another patient's folder")
            << QStringList{"Patients/Bella/S1/a.jpg"} << "Patients/Bella\tPatients/Rex"
            << "Patients/Rex/S1/a.jpg"
            << "Patients/Rex/S1/a.jpg";
        QTest::newRow("a numbered name the rule gives is one")
            << QStringList{"Patients/Rex_~7/S1/a.jpg"} << "Patients/Rex_~7\tPatients/Rex."
            << "Patients/Rex./S1/b.jpg"
            << "Patients/Rex_~7/S1/b.jpg";
    }
    void aLineNoRunCouldHaveWrittenIsNone()
    {
        QFETCH(QStringList, onTheStick);
        QFETCH(QString, line);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        MemoryStick stick;
        for (const QString &path : onTheStick)
            stick.add(path);
        StickNameRecord crafted;
        crafted.set(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
        stick.record = StickNameRecord::parse(crafted.text());
        stick.hasRecord = true;
        QVERIFY(stick.record.isWhole());
        QCOMPARE(exportOnto(stick, {file}), QStringList{expected});
    }

    // A name the stick no longer holds leaves the record: whoever comes
    // next may take it. A name this run placed that is the unit's own
    // leaves it too.
    void theRecordForgetsNamesGone()
    {
        MemoryStick stick;
        exportOnto(stick, {QStringLiteral("Patients/Rex./S1/a.jpg")});
        QCOMPARE(stick.record.stickPaths(), QStringList{"Patients/Rex_"});
        stick.entries[QStringLiteral("Patients")].clear(); // a PC removed the folder
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex_/S1/b.jpg")}), QStringList{"Patients/Rex_/S1/b.jpg"});
        QVERIFY(stick.record.isEmpty());
    }

    // The same when another patient's run comes between: Rex.'s line goes
    // with the folder a PC removed, and a "Rex_" the PC makes afterwards is
    // the PC's, not Rex.'s.
    void aNameGoneIsNotTakenBackFromAPC()
    {
        MemoryStick stick;
        stick.record = StickNameRecord::parse(QByteArray());
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex./S1/a.jpg")}),
            QStringList{QStringLiteral("Patients/Rex_/S1/a.jpg")});
        stick.remove(QStringLiteral("Patients/Rex_"));
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Max/S1/m.jpg")}),
            QStringList{QStringLiteral("Patients/Max/S1/m.jpg")});
        QVERIFY(stick.record.unitPathOf(QStringLiteral("Patients/Rex_")).isEmpty());
        stick.add(QStringLiteral("Patients/Rex_/S1/x.jpg"));
        QCOMPARE(exportOnto(stick, {QStringLiteral("Patients/Rex./S1/a.jpg")}),
            QStringList{QStringLiteral("Patients/Rex_~2/S1/a.jpg")});
    }
};

QTEST_GUILESS_MAIN(TestStickPlan)
#include "tst_stickplan.moc"
