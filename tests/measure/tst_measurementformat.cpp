/*
 * Checks how a measurement becomes its label text: a distance, an area, a strip time with its rate
 * or a velocity, some with a line read from a table. Settings travel in a Reading, which reading()
 * fills with usual values and single cases then alter. The format_data() rows pair such a Reading
 * and either a line or a ready value with the expected text, and format() makes the call for each.
 * The remaining tests cover extreme scales, the messages logged for bad settings and the parsing
 * of the baseline range.
 */
#include "MeasurementFormat.h"
#include "StdoutCapture.h"
#include "Tables.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

using MeasurementFormat::Reading;

namespace {
// Passed as the side argument of format(). The rows expect strip measures only for Strip together
// with a PW or B+M reading; Strip in B mode still gives a plain distance.
constexpr int Whole = 2;
constexpr int Strip = 4;

// A calibrated image (10 pixels to the millimetre) in B mode, millimetres,
// the device's usual 800-pixel pane.
Reading reading(
    const QString &mode = QStringLiteral("B"), const QString &units = QStringLiteral("mm"), float scale = 100000)
{
    Reading r;
    r.scanMode = mode;
    r.distanceUnits = units;
    // Nanometres per pixel: 100000 nm is 0.1 mm. At 1000 or below the rows expect the image to
    // count as uncalibrated, with labels in pixels.
    r.scale = scale;
    r.baseline = QStringLiteral("-29:29");
    r.mModeSpeedOptions = QStringLiteral("2,4,8");
    // Index 1 picks 4 from the list, the same as pwdSpeed below, so B+M and PW rows share their
    // time arithmetic: 200 of 800 pixels at 4 seconds per pane is 1.0 s, or 60 bpm.
    r.mModeSpeedIndex = 1;
    r.pwdSpeed = 4;
    r.paneWidth = 800;
    return r;
}

// Rows that set withTable pass this table. Its name returns as the last line of the label, after
// the age found for the measured length, such as 44 days for 23.0 mm.
const Table *bovineAmnion()
{
    return Tables::GetTable(QStringLiteral("Bovine"), QStringLiteral("Gestation (AMN)"));
}

// Keeps the lines that contain "Error: " in their order, repeats included, so other output on
// stdout does not disturb the count.
QStringList errorLines(const QByteArray &captured)
{
    return QString::fromUtf8(captured).split(QLatin1Char('\n')).filter(QStringLiteral("Error: "));
}
} // namespace

// Needed so that a whole Reading can be a data column and be fetched by format().
Q_DECLARE_METATYPE(Reading)

class TestMeasurementFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void format_data()
    {
        // The values in each row must follow this column order. valueGiven decides between the two
        // inputs: when true, value is used and the line is left null, as in the area rows, where
        // 1000 square pixels of 0.1 mm by 0.1 mm make 10.0 mm^2.
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("valueGiven");
        QTest::addColumn<int>("side");
        QTest::addColumn<float>("stripHeight");
        QTest::addColumn<bool>("withTable");
        QTest::addColumn<QString>("expected");

        // At 0.1 mm per pixel this is 12.3 mm, 1.23 cm or 12.3 / 25.4 = 0.48 inches.
        const QLineF across(10, 10, 133, 10); // 123 pixels
        // In the strip the larger extent selects the measure: 200 across and 10 down is a time, 10
        // across and 135 down a velocity. Equal extents count as vertical.
        const Reading pw = reading(QStringLiteral("PW"));
        // Here a vertical strip line gives a depth in place of a velocity, and the sweep time
        // comes from the speed list and its index.
        const Reading bm = reading(QStringLiteral("B+M"));
        // Returns a pointer because a plain auto return type would drop the reference that
        // newRow() gives, and QTestData can't be copied.
        auto row = [](const char *name) { return &QTest::newRow(name); };

        // Distances and areas in the user's units.
        *row("millimetres") << reading() << across << 0.f << false << Whole << 0.f << false << "12.3mm";
        *row("centimetres") << reading("B", "cm") << across << 0.f << false << Whole << 0.f << false << "1.23cm";
        *row("inches") << reading("B", "inches") << across << 0.f << false << Whole << 0.f << false << "0.48\"";
        *row("units compared lower-cased")
            << reading("B", "Inches") << across << 0.f << false << Whole << 0.f << false << "0.48\"";
        *row("unknown units give centimetres")
            << reading("B", "furlongs") << across << 0.f << false << Whole << 0.f << false << "1.23cm";
        *row("area in square millimetres")
            << reading() << QLineF() << 1000.f << true << Whole << 0.f << false << "10.0mm^2";
        *row("area in square inches") << reading("B", "inches") << QLineF() << 1000.f << true << Whole << 0.f << false
                                      << "0.02\"^2";
        *row("area in square pixels") << reading("B", "mm", 0) << QLineF() << 1000.f << true << Whole << 0.f << false
                                      << "1000pixels^2";
        *row("1000 nm per pixel is uncalibrated")
            << reading("B", "mm", 1000) << across << 0.f << false << Whole << 0.f << false << "123pixels";
        *row("1000.1 nm per pixel is calibrated") << reading("B", "mm", 1000.1f) << QLineF(0, 0, 10000, 0) << 0.f
                                                  << false << Whole << 0.f << false << "10.0mm";

        // Strip times and rates.
        *row("pulsed-wave strip time") << pw << QLineF(0, 0, 200, 10) << 0.f << false << Strip << 0.f << false
                                       << "1.0s\n60bpm";
        *row("B+M strip time from the speed list")
            << bm << QLineF(200, 0, 0, 10) << 0.f << false << Strip << 0.f << false << "1.0s\n60bpm";
        *row("a strip line under a pixel is timed as one")
            << pw << QLineF(0, 0, 0.5, 0.2) << 0.f << false << Strip << 0.f << false << "0.0s\n12000bpm";

        // Velocities in the pulsed-wave strip.
        *row("velocity of a line") << pw << QLineF(0, 0, 10, 135) << 0.f << false << Strip << 0.f << false << "29cm/s";
        *row("velocity of a given value") << pw << QLineF() << 135.f << true << Strip << 0.f << false << "29.00cm/s";
        *row("a value below the zero line")
            << pw << QLineF() << -135.f << true << Strip << 0.f << false << "-29.00cm/s";
        *row("the strip's own height") << pw << QLineF(0, 0, 0, 135) << 0.f << false << Strip << 135.f << false
                                       << "58cm/s";
        *row("equal extents count as vertical: velocity")
            << pw << QLineF(0, 0, 135, 135) << 0.f << false << Strip << 0.f << false << "29cm/s";

        // The B+M strip measures depth.
        *row("B+M vertical strip line measures its depth")
            << bm << QLineF(0, 0, 50, 123) << 0.f << false << Strip << 0.f << false << "12.3mm";
        *row("equal extents count as vertical: depth")
            << bm << QLineF(0, 0, 123, 123) << 0.f << false << Strip << 0.f << false << "12.3mm";
        *row("the depth keeps its table line") << bm << QLineF(0, 0, 30, 230) << 0.f << false << Strip << 0.f << true
                                               << "23.0mm\n44 Days\nGestation (AMN)";

        // The strip only in a strip mode and on the strip's side.
        *row("upper image of a B+M display")
            << bm << QLineF(0, 0, 90, 120) << 0.f << false << 3 << 0.f << false << "15.0mm";
        *row("strip side in B mode") << reading() << QLineF(0, 0, 90, 120) << 0.f << false << Strip << 0.f << false
                                     << "15.0mm";

        // The table line: distances only.
        *row("distance with a table") << reading() << QLineF(0, 0, 0, 230) << 0.f << false << Whole << 0.f << true
                                      << "23.0mm\n44 Days\nGestation (AMN)";
        *row("table beyond its last point") << reading("B", "cm") << QLineF(0, 0, 0, 1050) << 0.f << false << Whole
                                            << 0.f << true << "10.50cm\n>66 Days\nGestation (AMN)";
        *row("uncalibrated table length is pixels times 1000")
            << reading("B", "mm", 0) << QLineF(0, 0, 0, 1) << 0.f << false << Whole << 0.f << true
            << "1pixels\n>66 Days\nGestation (AMN)";
        *row("no table line on an area") << reading() << QLineF() << 1000.f << true << Whole << 0.f << true
                                         << "10.0mm^2";
        *row("no table line on a strip time")
            << pw << QLineF(0, 0, 200, 10) << 0.f << false << Strip << 0.f << true << "1.0s\n60bpm";
        *row("no table line on a velocity")
            << pw << QLineF(0, 0, 10, 135) << 0.f << false << Strip << 0.f << true << "29cm/s";

        // Never "inf" or "nan" on a label.
        Reading stopped = pw;
        // With a sweep time of 0 a line of any length lasts 0 seconds, and its rate would be a
        // division by zero.
        stopped.pwdSpeed = 0;
        *row("sweep time 0") << stopped << QLineF(0, 0, 200, 10) << 0.f << false << Strip << 0.f << false
                             << "--s\n--bpm";
        Reading noPane = pw;
        // The pane width divides the line's length, so 0 leaves no usable time.
        noPane.paneWidth = 0;
        *row("pane without width") << noPane << QLineF(0, 0, 200, 10) << 0.f << false << Strip << 0.f << false
                                   << "--s\n--bpm";
        Reading badIndex = bm;
        // The list has three entries, so 2 is the last valid index and no sweep time can be found
        // for 3.
        badIndex.mModeSpeedIndex = 3;
        *row("B+M speed index outside the list")
            << badIndex << QLineF(0, 0, 200, 10) << 0.f << false << Strip << 0.f << false << "--s\n--bpm";
        *row("infinite scale is uncalibrated")
            << reading("B", "mm", INFINITY) << across << 0.f << false << Whole << 0.f << false << "123pixels";
        *row("scale that is no number is uncalibrated")
            << reading("B", "mm", NAN) << across << 0.f << false << Whole << 0.f << false << "123pixels";
        Reading wideBaseline = pw;
        // Each bound fits a float, but their difference of about 6e38 is beyond the float maximum
        // of about 3.4e38. The expected text is therefore computed in double, starting from the
        // bounds rounded to float. The line's 270 pixels cancel the default strip height, so the
        // label shows the whole range.
        wideBaseline.baseline = QStringLiteral("-3e38:3e38");
        *row("velocity range past the float")
            << wideBaseline << QLineF(0, 0, 0, 270) << 0.f << false << Strip << 0.f << false
            << QString::number(270.0 * (double(3e38f) - double(-3e38f)) / 270.0, 'f', 0) + "cm/s";
        Reading nanBaseline = pw;
        // "nan" parses as a number, so it is not replaced by 0 like unreadable text and has to be
        // caught when the velocity is worked out.
        nanBaseline.baseline = QStringLiteral("nan:29");
        *row("velocity range no number") << nanBaseline << QLineF(0, 0, 0, 135) << 0.f << false << Strip << 0.f << false
                                         << "--cm/s";
        Reading infBaseline = pw;
        // An infinite bound makes the range infinite, here tested with a given value in place of a
        // line.
        infBaseline.baseline = QStringLiteral("-inf:29");
        *row("velocity range infinite") << infBaseline << QLineF() << 1.f << true << Strip << 0.f << false << "--cm/s";
        *row("strip height no number") << pw << QLineF(0, 0, 0, 135) << 0.f << false << Strip << float(NAN) << false
                                       << "--cm/s";
        *row("line with no-number ends") << reading() << QLineF(0, 0, NAN, 5) << 0.f << false << Whole << 0.f << true
                                         << "--mm\n-- Days\nGestation (AMN)";
        *row("infinite area") << reading() << QLineF() << float(INFINITY) << true << Whole << 0.f << false << "--mm^2";
        *row("infinite line, uncalibrated") << reading("B", "mm", 0) << QLineF(0, 0, INFINITY, 0) << 0.f << false
                                            << Whole << 0.f << false << "--pixels";
    }
    void format()
    {
        QFETCH(Reading, reading);
        QFETCH(QLineF, line);
        QFETCH(float, value);
        QFETCH(bool, valueGiven);
        QFETCH(int, side);
        QFETCH(float, stripHeight);
        QFETCH(bool, withTable);
        QFETCH(QString, expected);
        // Must be set before the call to format(). It also acts as a check, since Qt Test fails a
        // test whose announced message never comes.
        if (reading.distanceUnits == QLatin1String("furlongs"))
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("can't recognize units")));
        // The table is looked up only for rows that ask for it; a null table means no table line.
        const QString text = MeasurementFormat::format(
            reading, line, value, valueGiven, side, stripHeight, withTable ? bovineAmnion() : nullptr);
        QCOMPARE(text, expected);
    }

    // The squared divisor of a huge scale would vanish as a float.
    void hugeScaleGivesANumber()
    {
        // At 3e38 nm a pixel is 3e32 mm wide, so there are about 3.3e-33 pixels to the millimetre.
        // Squared, that is about 1.1e-65, far below the smallest float, and dividing by it as a
        // float would be a division by zero. In double the area is about 9e34 mm^2.
        const QString text =
            MeasurementFormat::format(reading("B", "mm", 3e38f), QLineF(), 1e-30f, true, Whole, 0, nullptr);
        // Asks only for 30 or more digits and one decimal, because the exact digits depend on
        // rounding.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{30,}\\.\\dmm\\^2$")).match(text).hasMatch(), qPrintable(text));
    }

    void unknownUnitsAreReported()
    {
        // The source file and line, then the units as the user's setting has them.
        QTest::ignoreMessage(QtDebugMsg,
            QRegularExpression(QStringLiteral("^.*MeasurementFormat\\.cpp, \\d+: can't recognize units 'Furlongs'$")));
        // The label falls back to centimetres, 123 pixels of 0.1 mm, so a bad setting still gives
        // a usable length.
        QCOMPARE(MeasurementFormat::format(reading("B", "Furlongs"), QLineF(0, 0, 123, 0), 0, false, Whole, 0, nullptr),
            QStringLiteral("1.23cm"));
    }

    // The index counts empty parts too: in "2,,8" index 1 is the empty entry, so the logged line
    // ends after the blank. Were empty parts dropped, the same index would find 8 and nothing
    // would be logged.
    void invalidSweepIsLoggedAtEveryCall_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("line");
        QTest::newRow("index past the list") << "2,4,8" << 3 << "Error: Invalid M-Mode speed index 3, outside of 0..3";
        QTest::newRow("negative index") << "2,4,8" << -1 << "Error: Invalid M-Mode speed index -1, outside of 0..3";
        QTest::newRow("empty parts kept") << "2,,8" << 1 << "Error: Invalid M-Mode speed ";
        QTest::newRow("entry not a number") << "Slow,Medium,Fast" << 1 << "Error: Invalid M-Mode speed Medium";
    }
    void invalidSweepIsLoggedAtEveryCall()
    {
        QFETCH(QString, options);
        QFETCH(int, index);
        QFETCH(QString, line);
        Reading r = reading(QStringLiteral("B+M"));
        r.mModeSpeedOptions = options;
        r.mModeSpeedIndex = index;
        // Created ahead of both calls, so that the lines they print are caught.
        StdoutCapture capture;
        // Also for lines outside the strip, whose label does not need the sweep.
        QCOMPARE(
            MeasurementFormat::format(r, QLineF(0, 0, 123, 0), 0, false, Whole, 0, nullptr), QStringLiteral("12.3mm"));
        // This strip line does need the sweep time, so its label shows dashes where the distance
        // before it came out normally.
        QCOMPARE(MeasurementFormat::format(r, QLineF(0, 0, 200, 0), 0, false, Strip, 0, nullptr),
            QStringLiteral("--s\n--bpm"));
        // Two calls must give two identical lines, so a repeated error may not be suppressed after
        // the first time.
        QCOMPARE(errorLines(capture.text()), (QStringList{line, line}));
    }

    // The counterpart of the test above, for both sources of the sweep time: the list entry for
    // B+M and pwdSpeed for PW.
    void validSweepLogsNothing()
    {
        StdoutCapture capture;
        MeasurementFormat::format(reading(QStringLiteral("B+M")), QLineF(0, 0, 200, 0), 0, false, Strip, 0, nullptr);
        MeasurementFormat::format(reading(QStringLiteral("PW")), QLineF(0, 0, 200, 0), 0, false, Strip, 0, nullptr);
        QCOMPARE(errorLines(capture.text()), QStringList());
    }

    // Exactly two parts around the colon count as a range, and a part that is no number reads as
    // 0, so even ":" is accepted as 0 to 0. With another number of parts the result is false and
    // the bounds become the default -29 to 29.
    void parseBaseline_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("twoParts");
        QTest::addColumn<float>("lower");
        QTest::addColumn<float>("upper");
        QTest::newRow("two numbers") << "-40:20.5" << true << -40.f << 20.5f;
        QTest::newRow("parts not numbers read 0") << "low:30" << true << 0.f << 30.f;
        QTest::newRow("two empty parts") << ":" << true << 0.f << 0.f;
        QTest::newRow("one part") << "30" << false << -29.f << 29.f;
        QTest::newRow("empty") << "" << false << -29.f << 29.f;
        QTest::newRow("three parts") << "1:2:3" << false << -29.f << 29.f;
    }
    void parseBaseline()
    {
        QFETCH(QString, text);
        QFETCH(bool, twoParts);
        QFETCH(float, lower);
        QFETCH(float, upper);
        // A start value that no row expects shows that both bounds are written in every case,
        // including when parsing returns false.
        float l = 1234;
        float u = 1234;
        // Has to run before the two comparisons below, as it fills l and u.
        QCOMPARE(MeasurementFormat::parseBaseline(text, l, u), twoParts);
        QCOMPARE(l, lower);
        QCOMPARE(u, upper);
    }
};

// Labels are compared as plain text, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestMeasurementFormat)
#include "tst_measurementformat.moc"
