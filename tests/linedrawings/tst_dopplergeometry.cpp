// The arithmetic under the scan-line cursors, with the values the control
// manager may send that have no sensible meaning (a step of 0, limits upside
// down, NaN geometry, a velocity range without width).
#include "DopplerGeometry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace DopplerGeometry;

// Checks the free functions of DopplerGeometry with plain numbers, without a window or a control
// manager. A test with a table gets its rows from the slot of the same name ending in _data, which
// QTest runs first; the others hold their numbers themselves. Functions that report through
// reference arguments are called before those arguments are compared. The slots share no state, so
// they can run alone and in any order.
class TestDopplerGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void adjustScaledStaysOnTheGridAndInside_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("result");
        const int inside = int(Adjusted::Inside);
        const int atLimit = int(Adjusted::AtLimit);
        const int noGrid = int(Adjusted::NoGrid);
        QTest::newRow("one step") << 0 << 1000 << 20 << 500 << 1 << 520 << inside;
        QTest::newRow("falls onto the grid first") << 0 << 1000 << 20 << 509 << 1 << 520 << inside;
        QTest::newRow("no steps snaps only") << 0 << 1000 << 20 << 509 << 0 << 500 << inside;
        QTest::newRow("many steps back") << 0 << 1000 << 20 << 500 << -10 << 300 << inside;
        QTest::newRow("past the maximum") << 0 << 1000 << 20 << 990 << 2 << 1000 << atLimit;
        QTest::newRow("past the minimum") << 10 << 1000 << 1 << 10 << -1 << 10 << atLimit;
        // The grid counts from 0 and not from the minimum, and the division cuts towards zero: -7
        // becomes -5, and one step of 5 gives 0. Rounding down would have given -10 and then -5.
        QTest::newRow("negative values drop towards zero") << -15 << 15 << 5 << -7 << 1 << 0 << inside;
        QTest::newRow("step 0: only clamped") << 0 << 1000 << 0 << 1200 << 3 << 1000 << noGrid;
        QTest::newRow("step 0 inside: nothing moves") << 0 << 1000 << 0 << 400 << 3 << 400 << noGrid;
        QTest::newRow("negative step: nothing moves") << 0 << 1000 << -20 << 400 << 3 << 400 << noGrid;
        // With the limits upside down there is no range to clamp into, so even 400, which is above
        // both of them, stays as it came.
        QTest::newRow("maximum below minimum: kept") << 10 << 5 << 1 << 400 << 3 << 400 << noGrid;
        // Values at the ends of int must not overflow on their way.
        QTest::newRow("below the smallest int")
            << std::numeric_limits<int>::min() << 0 << 1 << std::numeric_limits<int>::min() << -1
            << std::numeric_limits<int>::min() << atLimit;
        // The largest int plus five times itself is about 1.3e10, far beyond 32 bits, so the sum
        // must not be formed in an int before it is held at the maximum.
        QTest::newRow("huge steps") << 0 << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << 5
                                    << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << atLimit;
    }

    void adjustScaledStaysOnTheGridAndInside()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(int, value);
        QFETCH(int, steps);
        QFETCH(int, expected);
        QFETCH(int, result);
        // adjustScaled changes value in place, so it has to run before value is compared. The
        // outcome is checked on its own because the value does not tell it: 1000 is AtLimit in one
        // row and NoGrid in another.
        QCOMPARE(int(adjustScaled(minimum, maximum, step, value, steps)), result);
        QCOMPARE(value, expected);
    }

    void flowLabels_data()
    {
        QTest::addColumn<QString>("baseline");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QList<int>>("labels");
        QTest::newRow("-30:30 every 10") << "-30:30" << 10.0 << QList<int>{-30, -20, -10, 0, 10, 20, 30};
        QTest::newRow("spacing below 5 counts as 5, at most 11")
            << "-30:30" << 2.0 << QList<int>{-30, -25, -20, -15, -10, -5, 0, 5, 10, 15, 20};
        // -29 is cut towards zero to -20, so no label falls below the range; at the other end 30
        // would pass 29, so 20 is the last one.
        QTest::newRow("low off the grid starts towards zero") << "-29:29" << 10.0 << QList<int>{-20, -10, 0, 10, 20};
        QTest::newRow("no ':'") << "30" << 10.0 << QList<int>();
        QTest::newRow("three parts") << "-30:0:30" << 10.0 << QList<int>();
        QTest::newRow("no width") << "10:10" << 10.0 << QList<int>();
        QTest::newRow("upside down") << "30:-30" << 10.0 << QList<int>();
        QTest::newRow("not numbers") << "low:high" << 10.0 << QList<int>();
        QTest::newRow("not finite") << "-inf:inf" << 10.0 << QList<int>();
        QTest::newRow("NaN spacing counts as 5") << "0:10" << std::nan("") << QList<int>{0, 5, 10};
    }

    void flowLabels()
    {
        QFETCH(QString, baseline);
        QFETCH(double, spacing);
        QFETCH(QList<int>, labels);
        float low = 0;
        float high = 0;
        const bool usable = parseBaseline(baseline, low, high);
        // An empty list in a row stands for a baseline that must be refused. low and high are used
        // only after a successful parse.
        QCOMPARE(usable, !labels.isEmpty());
        if (usable)
            QCOMPARE(flowLabelValues(low, high, spacing), labels);
    }

    // The labels run down the lower half: the highest velocity at the top of
    // the strip (12 pixels below the middle at least), none below the pane.
    void flowTextPositions()
    {
        const int height = 540;
        QCOMPARE(flowTextPosition(-30, 30, 30, height), QPoint(10, 282));
        // Heights are spread evenly between 282 and 540. Velocity 0 is halfway through the range
        // and lands at 282 + 258 / 2 = 411, which is the sum written here.
        QCOMPARE(flowTextPosition(-30, 30, 0, height), QPoint(10, 270 + 135 + 6));
        QCOMPARE(flowTextPosition(-30, 30, -30, height), QPoint(10, 540));
        // A range without width places the label at the top, no division.
        QCOMPARE(flowTextPosition(10, 10, 10, height), QPoint(10, 282));
        // The width of this range, 4e38, is beyond the largest float. Only x is compared; the
        // height is left open.
        QCOMPARE(flowTextPosition(-1e38f, 3e38f, -1e38f, height).x(), 10);
        QCOMPARE(flowText(-30), QStringLiteral("-30 cm/s"));
        QCOMPARE(flowText(0), QStringLiteral("0 cm/s"));
    }

    void steeredLineKeepsItsHeight_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("direction");
        QTest::newRow("15 right, top fixed") << 15 << 0;
        QTest::newRow("-15, top fixed") << -15 << 1;
        QTest::newRow("15, bottom fixed") << 15 << 2;
        QTest::newRow("-15, bottom fixed") << -15 << 3;
    }

    void steeredLineKeepsItsHeight()
    {
        QFETCH(int, angle);
        QFETCH(int, direction);
        const QLineF upright(100, 50, 100, 450);
        const QLineF turned = rotatedExtendedLine(upright, angle, direction);
        QVERIFY(qAbs(turned.dy() - upright.dy()) < 1e-6);
        const double sideways = std::tan(angle * M_PI / 180) * upright.dy();
        // Qt's angles turn counter-clockwise: a positive one takes the
        // bottom of a downward line to the right.
        QVERIFY2(qAbs(turned.dx() - sideways) < 1e-6, qPrintable(QString::number(turned.dx())));
        // Directions 0 and 1 hold the upper end exactly. For 2 and 3 the lower end keeps its x to
        // within a pixel, so at 15 degrees the upper end moves about 107 pixels to the left, from
        // 100 to -7.
        if (direction < 2)
            QCOMPARE(turned.p1(), upright.p1());
        else
            QVERIFY(qAbs(turned.p2().x() - upright.p2().x()) < 1);
    }

    // A line turned flat has no height to stretch to: no division by it.
    void flatLineIsNotStretched()
    {
        // At 90 degrees the cosine is practically zero, so stretching back to the old height of
        // 100 would give an enormous length. The second line is a single point and has no height
        // even before it turns.
        const QLineF upright(0, 0, 0, 100);
        const QLineF turned = rotatedExtendedLine(upright, 90, 0);
        QVERIFY(std::isfinite(turned.length()));
        const QLineF none = rotatedExtendedLine(QLineF(5, 5, 5, 5), 15, 2);
        QVERIFY(std::isfinite(none.x2()) && std::isfinite(none.y2()));
    }

    void gateAlongAnUprightLine()
    {
        // The line is 1000 pixels long, so depth and size in thousandths read directly as pixels:
        // the volume reaches from 500 - 50 to 500 + 50. lineWidth is the reach of a mark to each
        // side of the line, which gives 96 to 104.
        Gate gate;
        gate.line = QLine(100, 0, 100, 1000);
        gate.depth = 500;
        gate.size = 100;
        gate.gateAngle = 0;
        gate.lineWidth = 4;
        const GateLines lines = gateLines(gate);
        QCOMPARE(lines.above, QLineF(100, 0, 100, 450));
        QCOMPARE(lines.below, QLineF(100, 550, 100, 1000));
        QCOMPARE(lines.topMark, QLineF(96, 450, 104, 450));
        QCOMPARE(lines.bottomMark, QLineF(96, 550, 104, 550));
        // The result names the side: 0 while the gate lies within the area's x range, -1 when it
        // is left of the area, 1 when it is right of it.
        QCOMPARE(gateXCoordsValid(lines, QRectF(50, 0, 100, 1000)), 0);
        QCOMPARE(gateXCoordsValid(lines, QRectF(101, 0, 100, 1000)), -1);
        QCOMPARE(gateXCoordsValid(lines, QRectF(0, 0, 99, 1000)), 1);
        QCOMPARE(gateBoundingRect(lines), QRect(QPoint(95, -1), QPoint(105, 1001)));
    }

    void gateLineWidthScalesWithTheImage()
    {
        // Equal arguments give 20, and the width shrinks with their ratio: 360 of 720 gives 10.
        // For 10 of 720 the ratio gives less than 1, so the lower bound of 2 applies; a second
        // argument of 0 gives the same bound.
        QCOMPARE(gateLineWidth(720, 720), 20);
        QCOMPARE(gateLineWidth(360, 720), 10);
        QCOMPARE(gateLineWidth(10, 720), 2);
        QCOMPARE(gateLineWidth(720, 0), 2);
    }

    void nonNumbersBecomeNoCoordinates()
    {
        // Converting NaN or infinity to int is undefined in C++, so truncated turns NaN into 0 and
        // holds infinity at one million. The ray below may therefore reach one million plus the 10
        // of its apex.
        QCOMPARE(truncated(std::nan("")), 0);
        QCOMPARE(truncated(std::numeric_limits<double>::infinity()), 1000000);
        QCOMPARE(truncated(-2.7), -2);
        QCOMPARE(rounded(-2.5), -3);
        const QLine ray = sectorLine(QPoint(10, 10), std::nanf(""), INFINITY, 0.3f);
        QCOMPARE(ray.p1().x() <= 1000010, true);
    }

    void sectorRayRunsDownwards()
    {
        // Angle 0 straight down, from the inner to the outer radius.
        QCOMPARE(sectorLine(QPoint(400, 20), 50, 300, 0), QLine(400, 70, 400, 320));
        // Radii the other way round still run from the upper point.
        QCOMPARE(sectorLine(QPoint(400, 20), 300, 50, 0), QLine(400, 70, 400, 320));
        // The position in thousandths is spread over the opening angle with its middle at 0: 60 *
        // 0 / 1000 - 30 is -30, and 60 * 1000 / 1000 - 30 is 30.
        QCOMPARE(sectorAngle(60, 500), 0.0f);
        QCOMPARE(sectorAngle(60, 0), -30.0f);
        QCOMPARE(sectorAngle(60, 1000), 30.0f);
    }

    void mModeSweep_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("error");
        QTest::newRow("entry") << "2,4,8" << 1 << 4 << QString();
        QTest::newRow("index beyond") << "2,4,8" << 3 << 0 << "Invalid M-Mode speed index 3, outside of 0..3";
        QTest::newRow("negative index") << "2,4,8" << -1 << 0 << "Invalid M-Mode speed index -1, outside of 0..3";
        QTest::newRow("not an integer") << "2,fast,8" << 1 << 0 << "Invalid M-Mode speed fast";
        QTest::newRow("empty list") << "" << 0 << 0 << "Invalid M-Mode speed ";
    }

    void mModeSweep()
    {
        QFETCH(QString, options);
        QFETCH(int, index);
        QFETCH(int, seconds);
        QFETCH(QString, error);
        QString logged;
        QCOMPARE(mModeSweepSeconds(options, index, logged), seconds);
        QCOMPARE(logged, error);
    }
};

QTEST_GUILESS_MAIN(TestDopplerGeometry)
#include "tst_dopplergeometry.moc"
