// The one rule from a name of the unit's storage to a name on a FAT stick.
// (That FAT holds what the rule gives, as it is, is checked on real FAT in
// tests/fat.)

#include "StickNames.h"

#include <QTest>

// Each rule has a table of cases in a _data() function and a test of the same name that runs once
// per row. The rules build on one another: stickName() makes a name FAT can hold, key() and same()
// tell which names meet on the stick, and numbered() and isSpellingOf() make and recognise the
// variants with a number.
class TestStickNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stickName_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("stick");
        QTest::newRow("held as it is") << "Bella 2"
                                       << "Bella 2";
        QTest::newRow("not ASCII") << QStringLiteral("Süßer Hund 🐶") << QStringLiteral("Süßer Hund 🐶");
        // Each refused character becomes one underscore, so the name keeps its length.
        QTest::newRow("every character FAT refuses") << "a\"b*c/d:e<f>g?h\\i|j"
                                                     << "a_b_c_d_e_f_g_h_i_j";
        // Tab, newline and the delete character 0x7F all count as control characters.
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x7f") << "a_b_c_";
        QTest::newRow("a trailing dot") << "Rex."
                                        << "Rex_";
        // Every trailing dot is replaced by itself, so "Tom..." and "Tom." stay different names.
        QTest::newRow("trailing dots, each") << "Tom..."
                                             << "Tom___";
        QTest::newRow("a trailing blank") << "Max "
                                          << "Max_";
        // Only the end of a name matters: the leading blank and the inner dots and blanks are
        // kept.
        QTest::newRow("dots and blanks inside stay") << " Dr. No .x"
                                                     << " Dr. No .x";
        QTest::newRow("a hidden name") << ".local_system"
                                       << ".local_system";
        // An empty name still needs an entry on the stick, so the result is never empty.
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("dot") << "."
                             << "_";
        // One underscore, not the two that the rule for trailing dots would give: "." and ".." are
        // handled as whole names.
        QTest::newRow("dot dot") << ".."
                                 << "_";
    }
    void stickName()
    {
        QFETCH(QString, unit);
        QFETCH(QString, stick);
        QCOMPARE(StickNames::stickName(unit), stick);
    }

    // The stick's own comparison, as the unit mounts it (ISO 8859-1 over
    // UTF-8 names): ASCII letters in either case and trailing dots make one
    // entry; letters outside ASCII in another case are two (the same pairs
    // are checked against a real FAT mount in tests/fat).
    void keysAreTheSticksOwnComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case") << "Rex"
                              << "REX" << true;
        QTest::newRow("case of an extension") << "a.JPG"
                                              << "A.jpg" << true;
        QTest::newRow("a trailing dot") << "Rex."
                                        << "rex" << true;
        // Trailing dots are ignored at each level of a path, not just at its end, so "Rex.." in
        // the middle matches "REX".
        QTest::newRow("trailing dots of a level in a path") << "Patients/Rex../a.jpg"
                                                            << "patients/REX/A.JPG" << true;
        QTest::newRow("accented capital") << QStringLiteral("ZOÉ_") << QStringLiteral("Zoé_") << false;
        // No letter is expanded either: a sharp s does not match "SS".
        QTest::newRow("sharp s") << QStringLiteral("Süß") << QStringLiteral("SÜSS") << false;
        // The underscore counts as a character of its own, so "Max_", made from "Max ", does not
        // meet "Max".
        QTest::newRow("a blank") << "Rex"
                                 << "Rex_" << false;
        QTest::newRow("a dot inside") << "Re.x"
                                      << "Rex" << false;
    }
    void keysAreTheSticksOwnComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(StickNames::same(a, b), same);
        // Comparing keys must give the same answer as same(), or code that looks names up by key
        // would miss clashes, or find false ones.
        QCOMPARE(StickNames::key(a) == StickNames::key(b), same);
    }

    // A spelling is the name itself or one of its numbered names, as the
    // stick compares them; a number on another name is none.
    void spellings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<bool>("spelling");
        QTest::newRow("itself") << "Rex_"
                                << "Rex_" << true << true;
        QTest::newRow("itself in another case") << "rex_"
                                                << "Rex_" << true << true;
        QTest::newRow("numbered") << "Rex_~2"
                                  << "Rex_" << true << true;
        QTest::newRow("numbered, another case") << "REX_~12"
                                                << "Rex_" << true << true;
        // For a file the number stands before the extension; for a folder it stands at the very
        // end.
        QTest::newRow("a numbered file") << "a~3.jpg"
                                         << "a.jpg" << false << true;
        QTest::newRow("another name numbered") << "Bella~2"
                                               << "Rex" << true << false;
        // Numbers begin at 2, as the plain name is the first, so "Rex~1" is a different name that
        // merely looks numbered.
        QTest::newRow("numbered one less than 2") << "Rex~1"
                                                  << "Rex" << true << false;
        QTest::newRow("a file numbered like a folder") << "a.jpg~2"
                                                       << "a.jpg" << false << false;
        // The extension must match as well, though the stem and number would fit.
        QTest::newRow("another extension") << "a~2.dcm"
                                           << "a.jpg" << false << false;
    }
    void spellings()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        QFETCH(bool, isFolder);
        QFETCH(bool, spelling);
        QCOMPARE(StickNames::isSpellingOf(name, plain, isFolder), spelling);
    }

    void numbered_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("a file") << "scan.jpg" << false << 2 << "scan~2.jpg";
        // Only the last dot starts the extension: "a.b" is the stem and the number goes in before
        // ".dcm".
        QTest::newRow("a file of two dots") << "a.b.dcm" << false << 3 << "a.b~3.dcm";
        QTest::newRow("a file without extension") << "README" << false << 2 << "README~2";
        // A leading dot starts no extension; otherwise the number would come before ".cfg".
        QTest::newRow("a hidden file") << ".cfg" << false << 2 << ".cfg~2";
        // A folder has no extension, so the dot in "Dr. Rex" does not draw the number forward.
        QTest::newRow("a folder with a dot") << "Dr. Rex" << true << 2 << "Dr. Rex~2";
        // The stem gives way, never the number or the extension: 253 + 4 = 257 characters without
        // a number become 248 + 3 + 4 = 255 with "~12".
        QTest::newRow("too long for FAT")
            << QString(253, QLatin1Char('x')) + ".jpg" << false << 12 << QString(248, QLatin1Char('x')) + "~12.jpg";
    }
    void numbered()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(int, n);
        QFETCH(QString, numbered);
        QCOMPARE(StickNames::numbered(name, n, folder), numbered);
        // The limit is checked on every row and counts QString characters, not the bytes of the
        // name in UTF-8.
        QVERIFY(StickNames::numbered(name, n, folder).size() <= StickNames::kLongest);
    }
};

QTEST_GUILESS_MAIN(TestStickNames)
#include "tst_sticknames.moc"
