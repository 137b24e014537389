// The colour scale's text arithmetic: how a pushed colour list reads, part by
// part, and the velocity labels at the ends of the int range and around zero.

#include "ColorScaleText.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

using Colours = QList<quint32>;

class TestColorScaleText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourListReadsEachPart_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<Colours>("colours");
        const quint32 black = 0xff000000u;
        QTest::newRow("three") << "FF0000,00ff00,0000FF" << Colours{0xffff0000u, 0xff00ff00u, 0xff0000ffu};
        QTest::newRow("empty part is black") << "FF0000,,0000FF" << Colours{0xffff0000u, black, 0xff0000ffu};
        QTest::newRow("empty list is one black") << "" << Colours{black};
        QTest::newRow("lone comma") << "," << Colours{black, black};
        QTest::newRow("words and signs are black") << "red,-1,1.5" << Colours{black, black, black};
        QTest::newRow("blanks and prefix") << " 00FF00 ,0x0000ff" << Colours{0xff00ff00u, 0xff0000ffu};
        // A list's own alpha byte does not make the scale translucent.
        QTest::newRow("alpha byte ignored") << "00123456,80FFFFFF" << Colours{0xff123456u, 0xffffffffu};
        QTest::newRow("wider than 32 bits is black") << "1FF0000FF" << Colours{black};
    }
    void colourListReadsEachPart()
    {
        QFETCH(QString, list);
        QFETCH(Colours, colours);
        QCOMPARE(ColorScaleText::colours(list), colours);
    }

    void labels_data()
    {
        QTest::addColumn<int>("symmetry");
        QTest::addColumn<int>("flowMax");
        QTest::addColumn<int>("flowMin");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("bottom");
        QTest::newRow("centred") << 0 << 500 << -500 << "50 cm/s" << "-50 cm/s";
        QTest::newRow("baseline up") << 20 << 500 << -500 << "40 cm/s" << "-60 cm/s";
        // Truncated towards zero at both ends.
        QTest::newRow("baseline down") << -25 << 300 << -300 << "37 cm/s" << "-22 cm/s";
        // Below one cm/s is 0, never "-0".
        QTest::newRow("tenths") << 0 << 9 << -3 << "0 cm/s" << "0 cm/s";
        QTest::newRow("baseline past the range") << 150 << 100 << -100 << "-5 cm/s" << "-25 cm/s";
    }
    void labels()
    {
        QFETCH(int, symmetry);
        QFETCH(int, flowMax);
        QFETCH(int, flowMin);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        const float baseline = ColorScaleText::baseline(symmetry);
        QCOMPARE(ColorScaleText::topLabel(baseline, flowMax), top);
        QCOMPARE(ColorScaleText::bottomLabel(baseline, flowMin), bottom);
    }

    // Whatever the control manager pushes, a label is a whole number: no
    // exponent form, no overflow.
    void extremeValuesStayWholeNumbers()
    {
        static const QRegularExpression whole(QStringLiteral("^-?[0-9]+ cm/s$"));
        const int ends[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
        for (const int symmetry : ends) {
            for (const int flow : ends) {
                const float baseline = ColorScaleText::baseline(symmetry);
                QVERIFY(whole.match(ColorScaleText::topLabel(baseline, flow)).hasMatch());
                QVERIFY(whole.match(ColorScaleText::bottomLabel(baseline, flow)).hasMatch());
            }
        }
        QCOMPARE(ColorScaleText::topLabel(0.0f, std::numeric_limits<int>::max()), QStringLiteral("214748368 cm/s"));
        // The stored float flow cut back to an int saturates instead of
        // overflowing.
        QCOMPARE(ColorScaleText::flowAsInt(float(std::numeric_limits<int>::max())), std::numeric_limits<int>::max());
        QCOMPARE(ColorScaleText::flowAsInt(float(std::numeric_limits<int>::min())), std::numeric_limits<int>::min());
        QCOMPARE(ColorScaleText::flowAsInt(-500.0f), -500);
    }
};

QTEST_APPLESS_MAIN(TestColorScaleText)
#include "tst_colorscaletext.moc"
