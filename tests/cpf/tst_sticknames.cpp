// The one rule from a name of the unit's storage to a name on a FAT stick.
// (That FAT holds what the rule gives, as it is, is checked on real FAT in
// tests/fat.)

#include "StickNames.h"

#include <QTest>

class TestStickNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stickName_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("stick");
        QTest::newRow("held as it is") << "Bella 2" << "Bella 2";
        QTest::newRow("not ASCII") << QStringLiteral("Süßer Hund 🐶") << QStringLiteral("Süßer Hund 🐶");
        QTest::newRow("every character FAT refuses") << "a\"b*c/d:e<f>g?h\\i|j" << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x7f") << "a_b_c_";
        QTest::newRow("a trailing dot") << "Rex." << "Rex_";
        QTest::newRow("trailing dots, each") << "Tom..." << "Tom___";
        QTest::newRow("a trailing blank") << "Max " << "Max_";
        QTest::newRow("dots and blanks inside stay") << " Dr. No .x" << " Dr. No .x";
        QTest::newRow("a hidden name") << ".local_system" << ".local_system";
        QTest::newRow("empty") << "" << "_";
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("dot dot") << ".." << "_";
    }
    void stickName()
    {
        QFETCH(QString, unit);
        QFETCH(QString, stick);
        QCOMPARE(StickNames::stickName(unit), stick);
    }

    // FAT holds names that differ only in case as one entry.
    void namesThatMeetShareTheirKey()
    {
        QCOMPARE(StickNames::key(QStringLiteral("Rex")), StickNames::key(QStringLiteral("REX")));
        QCOMPARE(StickNames::key(QStringLiteral("a.JPG")), StickNames::key(QStringLiteral("A.jpg")));
        QCOMPARE(StickNames::key(QStringLiteral("Émile")), StickNames::key(QStringLiteral("émile")));
        QVERIFY(StickNames::key(QStringLiteral("Rex")) != StickNames::key(QStringLiteral("Rex_")));
    }

    void numbered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("a file") << "scan.jpg" << false << 2 << "scan~2.jpg";
        QTest::newRow("a file of two dots") << "a.b.dcm" << false << 3 << "a.b~3.dcm";
        QTest::newRow("a file without extension") << "README" << false << 2 << "README~2";
        QTest::newRow("a hidden file") << ".cfg" << false << 2 << ".cfg~2";
        QTest::newRow("a folder with a dot") << "Dr. Rex" << true << 2 << "Dr. Rex~2";
        QTest::newRow("too long for FAT") << QString(253, QLatin1Char('x')) + ".jpg" << false << 12
                                          << QString(248, QLatin1Char('x')) + "~12.jpg";
    }
    void numbered()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(int, n);
        QFETCH(QString, numbered);
        QCOMPARE(StickNames::numbered(name, n, folder), numbered);
        QVERIFY(StickNames::numbered(name, n, folder).size() <= StickNames::kLongest);
    }
};

QTEST_GUILESS_MAIN(TestStickNames)
#include "tst_sticknames.moc"
