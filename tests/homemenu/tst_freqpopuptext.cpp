// The text the "Freq" keys show for a FREQUENCY_INDEX over whatever list of
// frequencies the control manager pushed.

#include "FreqPopupText.h"

#include <QTest>

#include <limits>

// Runs FreqPopupText::convert over a table of comma-separated lists, indices and expected texts.
// Qt Test calls popupText once for each row that popupText_data adds. The rows pin three outcomes:
// a whole number is taken as kHz and shown in MHz, another entry comes back unchanged, and an
// index outside the list gives a range message.
class TestFreqPopupText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void popupText_data()
    {
        // Rows must stream their values in this column order, and QFETCH finds them by the same
        // names and types.
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        const QString three = QStringLiteral("2500,5000,7500");
        QTest::newRow("whole kHz, one decimal") << three << 2 << "7.5 MHz";
        QTest::newRow("first entry") << three << 0 << "2.5 MHz";
        QTest::newRow("two digits of MHz") << "12000" << 0 << "12.0 MHz";
        QTest::newRow("below 1 MHz") << "800" << 0 << "0.8 MHz";
        QTest::newRow("zero") << "0" << 0 << "0.0 MHz";
        // The upper bound in the message is the entry count, 3, although the last index with an
        // entry is 2.
        QTest::newRow("past the list: the count") << three << 3 << "Frequency index 3 out of range 0..3";
        QTest::newRow("negative index") << three << -1 << "Frequency index -1 out of range 0..3";
        QTest::newRow("word") << "Low,High" << 1 << "High";
        QTest::newRow("decimal entry unchanged") << "7.5" << 0 << "7.5";
        QTest::newRow("unit in the entry unchanged") << "5000kHz" << 0 << "5000kHz";
        QTest::newRow("hexadecimal is no number") << "0x10" << 0 << "0x10";
        QTest::newRow("beyond 64 bits unchanged") << "99999999999999999999" << 0 << "99999999999999999999";
        // 5000000000 exceeds 4294967295, so a 32-bit parse would fail and leave the entry without
        // its unit.
        QTest::newRow("beyond 32 bits still kHz") << "5000000000" << 0 << "5000000.0 MHz";
        // Empty entries keep their places: the list is one entry per index.
        QTest::newRow("empty list: one empty entry") << "" << 0 << "";
        QTest::newRow("empty list: index 1 is past it") << "" << 1 << "Frequency index 1 out of range 0..1";
        QTest::newRow("empty entry keeps the next in place") << "2500,,7500" << 2 << "7.5 MHz";
        QTest::newRow("empty entry shown empty") << "2500,,7500" << 1 << "";
        // "2500," splits into "2500" and an empty entry, so the count is 2 and index 2 is already
        // outside.
        QTest::newRow("trailing comma counts") << "2500," << 2 << "Frequency index 2 out of range 0..2";
        QTest::newRow("largest index")
            << three << std::numeric_limits<int>::max()
            << QStringLiteral("Frequency index %1 out of range 0..3").arg(std::numeric_limits<int>::max());
        QTest::newRow("smallest index")
            << three << std::numeric_limits<int>::min()
            << QStringLiteral("Frequency index %1 out of range 0..3").arg(std::numeric_limits<int>::min());
    }
    void popupText()
    {
        QFETCH(QString, options);
        QFETCH(int, index);
        QFETCH(QString, text);
        QCOMPARE(FreqPopupText::convert(options, index), text);
    }
};

// No application object is created, so convert has to work without one.
QTEST_APPLESS_MAIN(TestFreqPopupText)

#include "tst_freqpopuptext.moc"
