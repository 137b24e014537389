// The areas saved with a reviewed image, read from their metadata text.
#include "StoredAreas.h"

#include <QTest>

// Feeds metadata texts to StoredAreas::parse() and compares both lists it returns: the areas as
// numbers and the text parts they came from. Each row of parse_data() supplies one text and the
// two lists expected for it.
class TestStoredAreas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<float>>("areas");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("nothing stored") << "" << QList<float>{} << QStringList{};
        QTest::newRow("one") << "20400," << QList<float>{20400} << QStringList{"20400"};
        QTest::newRow("two") << "20400,10200.5," << QList<float>{20400, 10200.5f} << QStringList{"20400", "10200.5"};
        QTest::newRow("without the last comma") << "12,34" << QList<float>{12, 34} << QStringList{"12", "34"};
        // The limit of two applies to the areas alone; parts still gets the third.
        QTest::newRow("a third is logged, not kept") << "3,4,5," << QList<float>{3, 4} << QStringList{"3", "4", "5"};
        QTest::newRow("empty parts dropped") << ",,7,,8,," << QList<float>{7, 8} << QStringList{"7", "8"};
        QTest::newRow("zero and negative skipped") << "0,-5,-0,9," << QList<float>{9} << QStringList{"9"};
        QTest::newRow("not numbers skipped") << "abc,1x,,6e1," << QList<float>{60} << QStringList{"6e1"};
        // 1e39 is above the largest float, about 3.4e38, so it counts as not finite.
        QTest::newRow("not finite skipped") << "inf,nan,1e39,-inf,2," << QList<float>{2} << QStringList{"2"};
        // Blanks don't spoil the number, but the part keeps them as stored.
        QTest::newRow("blanks around a number") << " 15 ,\t25," << QList<float>{15, 25} << QStringList{" 15 ", "\t25"};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QList<float>, areas);
        QFETCH(QStringList, parts);
        const StoredAreas stored = StoredAreas::parse(text);
        QCOMPARE(stored.areas, areas);
        QCOMPARE(stored.parts, parts);
    }
};

QTEST_GUILESS_MAIN(TestStoredAreas)
#include "tst_storedareas.moc"
