/*
 * Checks the built-in caliper tables: their records, the values interpolated from their points,
 * the lookup by species and name, and the choice of the active table. The helpers walk the record
 * array directly, so expectations do not depend on the lookup being tested. The active table is a
 * static pointer into that array and outlives a test, which is why it is cleared after each one.
 */
#include "StdoutCapture.h"
#include "Tables.h"

#include <QTest>

#include <cmath>
#include <span>

class TestTables : public QObject
{
    Q_OBJECT

    // The records in table order (the array's size is known to its own file).
    static std::span<const Table> allTables() { return {Tables::s_tables, std::size_t(Tables::s_tableCount)}; }
    // Gives null for an unknown id. The pointer aims into the record array, not at the temporary
    // span, so it stays valid after the return.
    static const Table *byId(int id)
    {
        for (const Table &table : allTables())
            if (table.id == id)
                return &table;
        return nullptr;
    }

private Q_SLOTS:
    // Qt Test calls this after each test, also after a failed one, so no choice carries over.
    void cleanup() { Tables::s_activeTable = nullptr; }

    void recordsKeepTheirIdsNamesAndLabels()
    {
        QList<int> ids;
        for (const Table &table : allTables()) {
            ids << table.id;
            QCOMPARE(QString::fromLatin1(table.xLabel), QStringLiteral("distance"));
            // These four labels end in a space; the comparison is exact, so trimming them would
            // show.
            const bool blank = table.id == 11 || table.id == 13 || table.id == 25 || table.id == 26;
            QCOMPARE(table.yLabelText(), blank ? QStringLiteral("Days ") : QStringLiteral("Days"));
        }
        QList<int> expected;
        // The ids run from 1 to 38 and then jump to 40, which makes 39 records.
        for (int id = 1; id <= 38; ++id)
            expected << id;
        expected << 40;
        QCOMPARE(ids, expected);
        // byId cannot give null here, as a missing id would have ended the test at the comparison
        // above.
        QCOMPARE(byId(40)->nameText(), QStringLiteral("Fetal Age (BPD QRZ)"));
        QCOMPARE(byId(13)->nameText(), QStringLiteral("Fetal Age (Ges Sac Dia)"));
        QCOMPARE(byId(13)->speciesText(), QStringLiteral("Canine"));
    }

    // The sheep workflow walks the points itself up to the end marker.
    void pointsRiseAndEndWithTheirMarker()
    {
        QList<int> withPoints;
        for (const Table &table : allTables()) {
            if (!table.hasPoints()) {
                // No points means both a count of 0 and a null pointer, so neither may be relied
                // on alone.
                QCOMPARE(table.pointCount, 0);
                QVERIFY(!table.points);
                continue;
            }
            withPoints << table.id;
            // The count includes the end marker, so the last index is the marker and at least one
            // real point must come before it.
            const int last = table.pointCount - 1;
            QVERIFY(last >= 1);
            for (int i = 1; i < last; ++i) {
                // Rising x values give each x one pair of neighbours to interpolate between. A -1
                // as y is reserved for the marker and would end a walk too early.
                QVERIFY(table.points[i][0] > table.points[i - 1][0]);
                QVERIFY(table.points[i][1] != -1);
            }
            QCOMPARE(table.points[last][1], -1);
            // The marker's x is one past the last real one, so the x values rise right to the end.
            QCOMPARE(table.points[last][0], table.points[last - 1][0] + 1);
        }
        QCOMPARE(withPoints, (QList<int>{1, 17, 18, 19, 28}));
        const Table *sheep = Tables::GetTable(QStringLiteral("Sheep"), QStringLiteral("BoorlaXMerino (TD)"));
        QVERIFY(sheep);
        // Five real points and the marker, so index 4 is the last real point.
        QCOMPARE(sheep->pointCount, 6);
        QCOMPARE(sheep->points[0][0], 20);
        QCOMPARE(sheep->points[4][1], 119);
    }

    void getValue_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<float>("x");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // Below the first point the value is 0, written with the decimals asked for, rather than
        // extrapolated.
        QTest::newRow("below the first point") << 1 << 6.9f << 0 << "0";
        QTest::newRow("below, with decimals") << 1 << 2.f << 2 << "0.00";
        QTest::newRow("at the first point") << 1 << 7.f << 0 << "34";
        QTest::newRow("at a middle point") << 1 << 23.f << 0 << "44";
        // On the line from (7, 34) to (23, 44): 34 + 3 * 10 / 16 = 35.875, shown as 35.9.
        QTest::newRow("between two points") << 1 << 10.f << 1 << "35.9";
        // From the last real point on, the text is its value after a ">", since the table knows no
        // more beyond it.
        QTest::newRow("at the last real point") << 1 << 105.f << 0 << ">66";
        QTest::newRow("beyond the table") << 1 << 200.f << 0 << ">66";
        // With one real point there is nothing to interpolate: the result changes from 0 straight
        // to ">50".
        QTest::newRow("single point, below") << 17 << 11.99f << 0 << "0";
        QTest::newRow("single point, at it") << 17 << 12.f << 0 << ">50";
        QTest::newRow("single point, beyond") << 17 << 40.f << 0 << ">50";
        QTest::newRow("two points, between") << 18 << 75.f << 1 << "57.5";
        QTest::newRow("two points, last") << 19 << 28.f << 0 << ">65";
        QTest::newRow("sheep, between") << 28 << 34.f << 1 << "66.5";
        QTest::newRow("sheep, before the last") << 28 << 77.9f << 0 << "119";
        // A table without points gives an empty text, not a 0 that could be taken for a result.
        QTest::newRow("no points") << 2 << 30.f << 0 << "";
        // Every comparison with NaN is false, so it fits neither below, between nor beyond and has
        // a text of its own. Infinity simply counts as beyond.
        QTest::newRow("not a number") << 1 << float(NAN) << 0 << "--";
        QTest::newRow("infinite") << 1 << float(INFINITY) << 0 << ">66";
    }
    void getValue()
    {
        QFETCH(int, id);
        QFETCH(float, x);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(byId(id)->getValue(x, decimals), expected);
    }

    void getTable_data()
    {
        QTest::addColumn<QString>("species");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id"); // 0: none
        // An empty name finds nothing, whereas an empty species matches any, as the rows below
        // show.
        QTest::newRow("empty name") << "Bovine"
                                    << "" << 0;
        QTest::newRow("both empty") << ""
                                    << "" << 0;
        QTest::newRow("any species: first in order") << ""
                                                     << "Fetal Age (CRL)" << 4;
        QTest::newRow("species picks its own") << "Canine"
                                               << "Fetal Age (CRL)" << 12;
        QTest::newRow("same name, other species") << "Equine"
                                                  << "Gestation (AMN)" << 2;
        QTest::newRow("case counts in the name") << "Bovine"
                                                 << "gestation (amn)" << 0;
        QTest::newRow("case counts in the species") << "bovine"
                                                    << "Gestation (AMN)" << 0;
        // "None" is the choice that clears the active table, and no record bears it as a name.
        QTest::newRow("None") << "Bovine"
                              << "None" << 0;
        QTest::newRow("species without that table") << "Swine"
                                                    << "Gestation (AMN)" << 0;
    }
    void getTable()
    {
        QFETCH(QString, species);
        QFETCH(QString, name);
        QFETCH(int, id);
        const Table *table = Tables::GetTable(species, name);
        // Null is mapped to 0, which is free because the ids start at 1.
        QCOMPARE(table ? table->id : 0, id);
    }

    void tableNames()
    {
        // An empty species lists every record, one entry each, so a name that five species share
        // appears five times.
        const QStringList all = Tables::TableNames(QString());
        QCOMPARE(all.size(), 39);
        QCOMPARE(all.first(), QStringLiteral("Gestation (AMN)"));
        QCOMPARE(all.last(), QStringLiteral("Fetal Age (BPD QRZ)"));
        QCOMPARE(all.count(QStringLiteral("Fetal Age (CRL)")), 5);
        QCOMPARE(Tables::TableNames(QStringLiteral("Fallow Deer")),
            (QStringList{"Fetal Age (Chest Dia)", "Fetal Age (CRL)", "Fetal Age (Head Len)"}));
        QCOMPARE(Tables::TableNames(QStringLiteral("Swine")), QStringList{"Fetal Age (CRL)"});
        QVERIFY(Tables::TableNames(QStringLiteral("Dragon")).isEmpty());
    }

    void speciesNamesInTheOrderOfTheirFirstTable()
    {
        // Each species appears once, although several have more than one table.
        QCOMPARE(Tables::SpeciesNames(),
            (QStringList{"Bovine", "Equine", "Alpaca", "Buffalo", "Canine", "Feline", "Fallow Deer", "Goat", "Llama",
                "Sheep", "Swine"}));
    }

    void activeTableFollowsTheChoiceAndNoneClearsIt()
    {
        Tables::setActiveTable(QStringLiteral("Bovine"), QStringLiteral("Gestation (AMN)"));
        QVERIFY(Tables::s_activeTable);
        QCOMPARE(Tables::s_activeTable->id, 1);
        // A new choice replaces the old one directly, with no clearing in between.
        Tables::setActiveTable(QStringLiteral("Fallow Deer"), QStringLiteral("Fetal Age (CRL)"));
        QCOMPARE(Tables::s_activeTable->id, 18);
        Tables::setActiveTable(QStringLiteral("Fallow Deer"), QStringLiteral("None"));
        QVERIFY(!Tables::s_activeTable);
    }

    void aTableWithoutPointsIsNeverActive()
    {
        // A table is made active first, so the check below shows that the refused choice clears it
        // rather than leaving it in place.
        Tables::setActiveTable(QStringLiteral("Sheep"), QStringLiteral("BoorlaXMerino (TD)"));
        QVERIFY(Tables::s_activeTable);
        StdoutCapture capture;
        // The first "Fetal Age (CRL)" is the bovine one, which has no points.
        Tables::setActiveTable(QString(), QStringLiteral("Fetal Age (CRL)"));
        QVERIFY(!Tables::s_activeTable);
        // Keeps just the message in question, should anything else be printed during the capture.
        const QStringList lines = QString::fromUtf8(capture.text()).split(QLatin1Char('\n')).filter("Caliper table");
        QCOMPARE(
            lines, QStringList{"Error: Caliper table 'Fetal Age (CRL)' (Bovine) has no points; no table is active"});

        // Pointers are compared, so a table with points must be found as that very record by its
        // own species and name.
        for (const Table &table : allTables()) {
            Tables::setActiveTable(table.speciesText(), table.nameText());
            QCOMPARE(Tables::s_activeTable, table.hasPoints() ? &table : nullptr);
        }
    }
};

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
