// The sheep session file and the aging circles' numbers, without widgets.

#include "AgingCircles.h"
#include "SheepSessionFile.h"
#include "StandardCsv.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace F = SheepSessionFile;
namespace C = AgingCircles;

namespace {
// The caliper table the circles are taken from on the unit.
constexpr int32_t kTrunk[][2] = {{20, 50}, {31, 63}, {37, 70}, {45, 80}, {78, 119}, {79, -1}};

// Builds Counts from pairs of counter index and count. Index 0 is Empty, 1 to 9 are the lambs per
// ewe, and 10 is Unclear. The pairs {2, 2}, {0, 1}, {10, 1} give a total of 2 + 1 + 1 = 4 and 2 *
// 2 = 4 lambs. Give each index once: a repeated one replaces the counter but still adds to both
// sums.
F::Counts counts(std::initializer_list<std::pair<int, int>> set)
{
    F::Counts c;
    for (const auto &[index, count] : set) {
        c.counters[index] = count;
        c.total += count;
        // Empty and Unclear count towards the total but bring no lambs.
        c.lambs += index >= 1 && index <= 9 ? index * count : 0;
    }
    return c;
}

// The sums agree with the counters: 5 * 1 + 3 * 2 = 11 lambs and 1 + 5 + 3 = 9 in total. The
// preview tests derive their variants from copies of these bytes by replacing text, so a change to
// the date, the line ends or the closing "11,9" must be carried over to those replacements.
const QByteArray kStored = "ZOL Sheep Workflow Results\nVet Clinic,2019Mar05_14.30,North Paddock\n\n"
                           "Empty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total\n"
                           "1,5,3,0,0,0,0,0,0,0,0,11,9\n";
} // namespace

class TestSheepFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The counters come out in column order, not in the order they were set, and those never set
    // are written as 0. The third line stays blank between the title block and the captions.
    void theFiveLines()
    {
        const QByteArray bytes = F::compose(QStringLiteral("Vet Clinic"), QStringLiteral("2019Mar05_14.30"),
            QStringLiteral("North"), counts({{2, 2}, {0, 1}, {10, 1}}));
        QCOMPARE(bytes,
            QByteArray("ZOL Sheep Workflow Results\nVet Clinic,2019Mar05_14.30,North\n\n"
                       "Empty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total\n"
                       "1,0,2,0,0,0,0,0,0,0,1,4,4\n"));
    }

    // A name holding a comma, a double quote or a line break is written in
    // double quotes with inner quotes doubled: a standard CSV reader reads
    // the five records with the names whole, and so does the preview. Names
    // without those characters are written as they are.
    void namesAreQuotedOnlyWhenTheyNeedIt_data()
    {
        QTest::addColumn<QString>("clinic");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QByteArray>("line2");
        QTest::newRow("plain") << "Vet Clinic" << "North Paddock"
                               << QByteArray("Vet Clinic,2019Mar05_14.30,North Paddock");
        QTest::newRow("comma in the clinic") << "Smith, Jones" << "S1"
                                             << QByteArray("\"Smith, Jones\",2019Mar05_14.30,S1");
        QTest::newRow("quotes in the session") << "Vet" << "The \"Top\" Field"
                                               << QByteArray("Vet,2019Mar05_14.30,\"The \"\"Top\"\" Field\"");
        QTest::newRow("line break in the session") << "Vet" << "North\nPaddock"
                                                   << QByteArray("Vet,2019Mar05_14.30,\"North\nPaddock\"");
        QTest::newRow("comma and quote") << "O\"Neil, Vets" << "A,B"
                                         << QByteArray("\"O\"\"Neil, Vets\",2019Mar05_14.30,\"A,B\"");
        // Outer blanks are kept, not trimmed, and the letter outside ASCII is compared as bytes,
        // which fixes the encoding of the written file.
        QTest::newRow("blanks and an apostrophe stay bare") << " Ewe's Clinic " << "Süd Weide"
                                                            << QByteArray(" Ewe's Clinic ,2019Mar05_14.30,Süd Weide");
    }
    void namesAreQuotedOnlyWhenTheyNeedIt()
    {
        QFETCH(QString, clinic);
        QFETCH(QString, session);
        QFETCH(QByteArray, line2);
        const F::Counts c = counts({{1, 5}, {2, 3}});
        const QByteArray bytes = F::compose(clinic, QStringLiteral("2019Mar05_14.30"), session, c);
        const QStringList values{"0", "5", "3", "0", "0", "0", "0", "0", "0", "0", "0", "11", "8"};
        // Reading the bytes with a reader that is separate from SheepSessionFile keeps a mistake
        // shared by compose and readPreview from going unnoticed. The blank third line is a record
        // without fields.
        QCOMPARE(StandardCsv::records(bytes),
            (QList<QStringList>{{"ZOL Sheep Workflow Results"}, {clinic, "2019Mar05_14.30", session}, {},
                F::columnNames(), values}));
        QCOMPARE(bytes,
            "ZOL Sheep Workflow Results\n" + line2
                + "\n\nEmpty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total\n"
                  "0,5,3,0,0,0,0,0,0,0,0,11,8\n");

        // The same bytes go through the whole loading path: readPreview splits them, previewRows
        // decides what is shown, and countsOf turns the shown rows into numbers by caption. The
        // preview's values still hold every zero, as hiding comes in the second step.
        const F::Preview preview = F::readPreview(bytes);
        QVERIFY(preview.valid);
        QCOMPARE(preview.header, (QStringList{clinic, "03/05/2019 14:30", session}));
        QCOMPARE(preview.captions, F::columnNames());
        QCOMPARE(preview.values, values);
        const QMap<QString, int> read = F::countsOf(F::previewRows(preview));
        QCOMPARE(read.value("One"), 5);
        QCOMPARE(read.value("Two"), 3);
        QCOMPARE(read.value("Lambs"), 11);
        QCOMPARE(read.value("Total"), 8);
    }

    // A valid preview shows a zero for Three but hides it for Four to Nine and Unclear. There are
    // 13 rows whatever the file holds, so each expected list has 13 entries.
    void previewOfStoredFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("header");
        // Each row's text, "-" for a hidden row.
        QTest::addColumn<QStringList>("rows");
        // An invalid preview still yields its 13 rows, all of them hidden, along with an empty
        // header.
        const QStringList none(13, "-");
        QTest::newRow("stored") << kStored << true
                                << QStringList{"Vet Clinic", "03/05/2019 14:30", "North Paddock"}
                                << QStringList{"1", "5", "3", "0", "-", "-", "-", "-", "-", "-", "-", "11", "9"};
        // A date that does not parse leaves the file valid and is shown as it was stored.
        QByteArray unparsed = kStored;
        unparsed.replace("2019Mar05_14.30", "yesterday");
        QTest::newRow("date unparsed") << unparsed << true << QStringList{"Vet Clinic", "yesterday", "North Paddock"}
                                       << QStringList{"1", "5", "3", "0", "-", "-", "-", "-", "-", "-", "-", "11", "9"};
        QTest::newRow("three lines") << QByteArray("a\nb,c\nd,e\n") << false << QStringList() << none;
        // Dropping the 9 leaves 12 values under 13 captions. The file is refused as a whole, since
        // values could otherwise stand under the wrong captions.
        QByteArray mismatch = kStored;
        mismatch.replace("11,9\n", "11\n");
        QTest::newRow("field counts differ") << mismatch << false << QStringList() << none;
        QTest::newRow("empty") << QByteArray() << false << QStringList() << none;
        QByteArray trailing = kStored + "\n\n";
        QTest::newRow("blank lines after") << trailing << true
                                           << QStringList{"Vet Clinic", "03/05/2019 14:30", "North Paddock"}
                                           << QStringList{"1", "5", "3", "0", "-", "-", "-", "-", "-", "-", "-", "11",
                                                  "9"};
        // The x is hidden because it is no number, while -2 is one and is shown. The 0 is hidden
        // although it stands third, before the place where kStored shows a 0 for Three: its
        // caption, Four, matters here and not its place.
        QTest::newRow("not a number is hidden")
            << QByteArray("t\nc,d,s\n\nEmpty,One,Four\nx,-2,0\n") << true << QStringList{"c", "d", "s"}
            << QStringList{"-", "-2", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"};
        // The fourteenth field has no row and is dropped. The title line has a single field, so
        // the header is filled up to three with empty texts.
        QTest::newRow("more fields than rows")
            << QByteArray("t\nc\n\nA,B,C,D,E,F,G,H,I,J,K,L,M,N\n1,2,3,4,5,6,7,8,9,10,11,12,13,14\n") << true
            << QStringList{"c", "", ""}
            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"};
        // Written by a spreadsheet: every field quoted, a line break inside
        // one, Windows line ends.
        QTest::newRow("quoted by a spreadsheet")
            << QByteArray("\"ZOL Sheep Workflow Results\"\r\n\"Vet, Clinic\",\"2019Mar05_14.30\",\"North\r\nPaddock\"\r\n"
                          "\r\n\"Empty\",\"One\",\"Two\",\"Three\",\"Four\",\"Five\",\"Six\",\"Seven\",\"Eight\",\"Nine\","
                          "\"Unclear\",\"Lambs\",\"Total\"\r\n\"1\",\"5\",\"3\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\","
                          "\"0\",\"11\",\"9\"\r\n")
            << true << QStringList{"Vet, Clinic", "03/05/2019 14:30", "North\r\nPaddock"}
            << QStringList{"1", "5", "3", "0", "-", "-", "-", "-", "-", "-", "-", "11", "9"};
        QTest::newRow("windows line ends") << QByteArray(kStored).replace("\n", "\r\n") << true
                                           << QStringList{"Vet Clinic", "03/05/2019 14:30", "North Paddock"}
                                           << QStringList{"1", "5", "3", "0", "-", "-", "-", "-", "-", "-", "-", "11",
                                                  "9"};
    }
    void previewOfStoredFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QFETCH(QStringList, header);
        QFETCH(QStringList, rows);
        const F::Preview preview = F::readPreview(content);
        QCOMPARE(preview.valid, valid);
        QCOMPARE(preview.header, header);
        QStringList seen;
        // A hidden row is recorded as "-" whatever its text, so one list checks both the texts and
        // which rows are shown.
        for (const F::Row &row : F::previewRows(preview))
            seen << (row.shown ? row.text : QStringLiteral("-"));
        QCOMPARE(seen, rows);
    }

    // Zero "Four" and "Unclear" are not passed on; a zero "Three" is.
    void loadPassesShownCountsOnly()
    {
        // The test needs contains, because value gives 0 for a missing key as well and could not
        // tell a zero count from one that was left out.
        const QMap<QString, int> read = F::countsOf(F::previewRows(F::readPreview(kStored)));
        QVERIFY(read.contains("Three"));
        QCOMPARE(read.value("Three"), 0);
        QVERIFY(!read.contains("Four"));
        QVERIFY(!read.contains("Unclear"));
    }

    // With German as the default locale, the English month "Mar" must still parse, and the German
    // "Mär" must not: a text that does not parse comes back unchanged.
    void theDateReadsInEnglishInAnyLocale()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(F::displayDate("2019Mar05_14.30"), QStringLiteral("03/05/2019 14:30"));
        QCOMPARE(F::displayDate("2019Mär05_14.30"), QStringLiteral("2019Mär05_14.30"));
        // The default locale belongs to the whole process, so it is put back for the tests that
        // run after this one.
        QLocale::setDefault(before);
    }

    // The file's own folder is the start folder and the one above it names the session. In
    // "a/Sheep.csv" the folder a is taken as the start folder, nothing stands above it, and the
    // result is empty.
    void theSessionIsTheFolderAboveTheStartFolder()
    {
        QCOMPARE(F::sessionOfPath("/home/root/veltrin_data/Patients/North/2019Mar05_14.30/Sheep.csv"),
            QStringLiteral("North"));
        QCOMPARE(F::sessionOfPath("a/Sheep.csv"), QString());
    }

    void aFailedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Sheep.csv");
        QVERIFY(F::write(path, "old\n"));
        QString reason;
        // The folder "missing" is never made, so this write has to return false and fill reason.
        QVERIFY(!F::write(dir.filePath("missing/Sheep.csv"), "new\n", &reason));
        QVERIFY(!reason.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old\n"));
    }

    // Each pair of kTrunk holds a size and then its age in days, so age 80 finds size 45 through
    // {45, 80}. Age 120 lies past 119, the highest age in the table, and gives no size.
    void sizesFromTheTable_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("size");
        QTest::newRow("80 days") << 80 << 45;
        QTest::newRow("63 days") << 63 << 31;
        QTest::newRow("70 days") << 70 << 37;
        // 31 + 6 * 3 / 7 = 33.57, truncated.
        QTest::newRow("between points") << 66 << 33;
        QTest::newRow("past the last point") << 120 << -1;
    }
    void sizesFromTheTable()
    {
        QFETCH(int, age);
        QFETCH(int, size);
        const std::optional<uint8_t> found = C::sizeForAge(kTrunk, 6, uint8_t(age));
        // A found size is unsigned, so -1 can stand for "no size" without clashing with a real
        // one.
        QCOMPARE(found ? int(*found) : -1, size);
    }

    // An area lower than 600 moves the circles down by half of what it lacks: (600 - 540) / 2 =
    // 30.
    void circlesScaledAndPlaced_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");
        QTest::newRow("tall image area") << 600 << 0;
        QTest::newRow("low image area") << 540 << 30;
    }
    void circlesScaledAndPlaced()
    {
        QFETCH(int, height);
        QFETCH(int, top);
        // Each pair is a side, 0 for left and 1 for right, and an age. Ages 80, 63 and 70 give
        // sizes 45, 31 and 37, and the list keeps the order of the pairs, which the comparison by
        // index below relies on.
        QList<C::AgingCircle> circles = C::build({{0, 80}, {0, 63}, {1, 70}}, kTrunk, 6);
        C::scaleAndPlace(circles, 100000, 720, 30, height);
        QCOMPARE(circles.size(), 3);
        // The largest circle has radius 225, and 3 more make 228. The smaller left circle shares
        // that centre instead of getting one from its own radius, so the circles of a column are
        // concentric.
        const int y = 228 + top;
        // The radii are five times the sizes: 45, 31 and 37 become 225, 155 and 185. The right
        // column mirrors the left one at 720 - 228 = 492.
        const QList<std::array<int, 4>> expected{{228, y, 225, 0}, {228, y, 155, 0}, {720 - 228, y, 185, 1}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE((std::array<int, 4>{circles[i].x, circles[i].y, circles[i].radius, circles[i].side}),
                expected[i]);
            QCOMPARE(int(circles[i].style), 2);
        }
    }

    // The right column keeps the left column's distance from its edge.
    void theRightColumnFollowsTheLeft()
    {
        // Here the larger circle is on the right. The left one, size 20, has a diameter of 200 and
        // sets x to 103, so the right one lies at 800 - 103 = 697 despite its own diameter of 450.
        // Its y does follow that diameter: (450 + 6) / 2 = 228.
        QList<C::AgingCircle> circles = C::build({{0, 50}, {1, 80}}, kTrunk, 6);
        C::scaleAndPlace(circles, 100000, 800, 0, 600);
        QCOMPARE(int(circles[0].x), (200 + 6) / 2);
        QCOMPARE(int(circles[1].x), 800 - (200 + 6) / 2);
        QCOMPARE(int(circles[1].y), (450 + 6) / 2);
    }
};

QTEST_GUILESS_MAIN(TestSheepFile)
#include "tst_sheepfile.moc"
