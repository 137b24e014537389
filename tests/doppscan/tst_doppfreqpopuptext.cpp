// The text the Doppler PRF and frequency keys show for an index over
// whatever list of frequencies the control manager pushed.

#include "DoppFreqPopupText.h"

#include <QTest>

#include <limits>

// Runs DoppFreqPopupText::convert over a table of cases: popupText_data() fills the rows and
// QtTest calls popupText() once for each. A row holds a comma-separated list, an index counted
// from 0, and the unit, precision and scale of the text. The expected text is the chosen entry
// times the scale, followed by the unit, or a range message when the index lies outside the list.
class TestDoppFreqPopupText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void popupText_data()
    {
        // Each row streams its values in this column order, and popupText() fetches them by these
        // names and types.
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("precision");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("text");
        const QString four = QStringLiteral("500,1000,2500,4000");
        const float kilo = 0.001f;
        QTest::newRow("PRF in kHz") << four << 2 << "kHz" << 1 << kilo << "2.5 kHz";
        QTest::newRow("first entry") << four << 0 << "kHz" << 1 << kilo << "0.5 kHz";
        QTest::newRow("last entry") << four << 3 << "kHz" << 1 << kilo << "4.0 kHz";
        QTest::newRow("frequency in MHz") << "5000" << 0 << "MHz" << 1 << kilo << "5.0 MHz";
        QTest::newRow("rounded to the precision") << "1250" << 0 << "kHz" << 1 << kilo << "1.3 kHz";
        // The scale needs the f suffix: a plain 1.0 is a double, which QtTest rejects for a float
        // column.
        QTest::newRow("other precision and scale") << "1250" << 0 << "Hz" << 0 << 1.0f << "1250 Hz";
        QTest::newRow("decimal entry") << "2.5" << 0 << "MHz" << 2 << 1.0f << "2.50 MHz";
        QTest::newRow("blanks around the entry") << "1 ,2" << 0 << "kHz" << 1 << 1.0f << "1.0 kHz";
        QTest::newRow("negative entry") << "-3000" << 0 << "kHz" << 1 << kilo << "-3.0 kHz";
        // The range message counts the entries: the count, not the last index.
        QTest::newRow("past the end") << four << 4 << "kHz" << 1 << kilo << "index 4 out of range 0..4";
        QTest::newRow("negative index") << four << -1 << "kHz" << 1 << kilo << "index -1 out of range 0..4";
        // At the int limits, arithmetic on the index such as index + 1 would overflow.
        QTest::newRow("largest index")
            << four << std::numeric_limits<int>::max() << "kHz" << 1 << kilo
            << QStringLiteral("index %1 out of range 0..4").arg(std::numeric_limits<int>::max());
        QTest::newRow("smallest index")
            << four << std::numeric_limits<int>::min() << "kHz" << 1 << kilo
            << QStringLiteral("index %1 out of range 0..4").arg(std::numeric_limits<int>::min());
        // An empty list is one empty entry, which is no number: 0.
        QTest::newRow("empty list") << "" << 0 << "kHz" << 1 << kilo << "0.0 kHz";
        QTest::newRow("empty list, index 1") << "" << 1 << "kHz" << 1 << kilo << "index 1 out of range 0..1";
        QTest::newRow("word") << "fast,slow" << 1 << "MHz" << 1 << kilo << "0.0 MHz";
        // 1e39 fits a double but exceeds the largest float, about 3.4e38.
        QTest::newRow("number beyond a float is no number") << "1e39" << 0 << "kHz" << 1 << kilo << "0.0 kHz";
        QTest::newRow("number with a unit is no number") << "5000kHz" << 0 << "MHz" << 1 << kilo << "0.0 MHz";
        // Dropping empty entries would leave two, putting index 2 out of range instead of on 2500.
        QTest::newRow("empty entry keeps the next in place") << "500,,2500" << 2 << "kHz" << 1 << kilo << "2.5 kHz";
        QTest::newRow("empty entry") << "500,,2500" << 1 << "kHz" << 1 << kilo << "0.0 kHz";
        QTest::newRow("trailing comma counts") << "500," << 2 << "kHz" << 1 << kilo << "index 2 out of range 0..2";
        // Putting the unit in before the number with chained arg() calls would let the number
        // replace this marker.
        QTest::newRow("unit with a place marker stays") << "1000" << 0 << "%1" << 1 << kilo << "1.0 %1";
    }
    void popupText()
    {
        QFETCH(QString, options);
        QFETCH(int, index);
        QFETCH(QString, unit);
        QFETCH(int, precision);
        QFETCH(float, scale);
        QFETCH(QString, text);
        QCOMPARE(DoppFreqPopupText::convert(options, index, unit, precision, scale), text);
    }
};

// No application object is created, so the cases must run without one.
QTEST_APPLESS_MAIN(TestDoppFreqPopupText)

#include "tst_doppfreqpopuptext.moc"
