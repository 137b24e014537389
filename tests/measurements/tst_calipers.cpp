// The measurement figures: the distance caliper, the traced area and the
// Doppler trace, and what the drawing host does with their letters.
#include "MeasurementsTest.h"

#include "AreaDrawing.h"
#include "DistanceDrawing.h"
#include "LabelMap.h"
#include "MeasurementString.h"
#include "OemConfig.h"
#include "Settings.h"
#include "Tables.h"
#include "TextDrawing.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "WaveDrawing.h"

#include <QCursor>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {
using S = Cfg_Settings;

// The colour of a finished figure that is not selected.
const QColor kGreen(0, 150, 0);

// The corners of an L-shaped outline around (100, 100), 20400 square pixels.
const QList<QPoint> kOutline = {{100, 100}, {300, 100}, {300, 160}, {160, 160}, {160, 300}, {100, 300}, {100, 100}};

// The pointer's path along corners, one move every step pixels.
QList<QPoint> walk(const QList<QPoint> &corners, int step)
{
    // The first corner is left out, as the figure is begun there. A step of 0 or less would not
    // end the loop.
    QList<QPoint> path;
    for (int i = 1; i < corners.size(); ++i) {
        const QPoint from = corners.at(i - 1);
        const QPoint to = corners.at(i);
        const int length = qMax(qAbs(to.x() - from.x()), qAbs(to.y() - from.y()));
        // Stops short of the corner, which is added once below: a leg of 200 in steps of 10 gives
        // 19 points and then the corner. A leg without length skips the loop, and with it the
        // division by 0.
        for (int done = step; done < length; done += step)
            path << from + (to - from) * done / length;
        path << to;
    }
    return path;
}
} // namespace

class TestCalipers : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Set by initTestCase and shared by all the tests, so drawings have to be cleared between
    // them.
    VideoPane *m_pane = nullptr;

    VideoPaneDrawing &host() { return m_pane->drawing; }

    // A committed distance from a to b. Its letter's value is what its first
    // paint would write, so the next distance takes the next letter.
    DistanceDrawing *distance(const QPoint &a, const QPoint &b)
    {
        // The order is that of a user: begin at a, move to b, commit. The callers go on using the
        // returned drawing after the commit, until cleanup clears it.
        auto *caliper = beginAt<DistanceDrawing>(m_pane, a);
        movePointer(m_pane, b);
        host().commitDrawing();
        // The letter is empty on models without the measurement panel, and then there is no value
        // to store.
        if (!caliper->letter().isEmpty())
            LabelMap::Instance()->setValueAt(caliper->letter(), caliper->letter() + QStringLiteral(" value"));
        return caliper;
    }

    AreaDrawing *traceArea(const QList<QPoint> &corners)
    {
        // Left uncommitted. Steps of 10 lie beyond the sampling distance of 8, so each move along
        // an outline is sampled, and a closed outline leaves the area in text mode.
        auto *area = beginAt<AreaDrawing>(m_pane, corners.first());
        for (const QPoint &p : walk(corners, 10))
            movePointer(m_pane, p);
        return area;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_pane = showPane();
    }

    void cleanup()
    {
        // Runs after failed tests too, so their drawings, table, mode and velocity range do not
        // reach the next one.
        host().clearAllDrawings();
        Tables::s_activeTable = nullptr;
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
        QVERIFY(m_unit.pushValue(S::BASELINE, "-29:29"));
    }

    // Distances.

    void distanceFollowsThePointerAndShowsBothCrossesWhenFinished()
    {
        auto *caliper = beginAt<DistanceDrawing>(m_pane, QPoint(100, 120));
        QCOMPARE(caliper->cursor().shape(), Qt::CrossCursor);
        movePointer(m_pane, QPoint(260, 200));
        QCOMPARE(caliper->endPoint(), QPoint(260, 200));
        QVERIFY(caliper->boundingRect().contains(QRect(QPoint(100, 120), QPoint(260, 200))));
        saveScreen(QStringLiteral("distance-selected"));
        // Committing also ends the selection. The square of 17 pixels searched below is centred on
        // the end point (260, 200).
        host().commitDrawing();
        QVERIFY(!caliper->selected());
        // Finished, it has its own cross at the end (the pointer marked it
        // while it moved).
        QVERIFY(pixelsOf(renderPane(), QRect(252, 192, 17, 17), kGreen) > 30);
        saveScreen(QStringLiteral("distance"));
    }

    void distanceKeepsTheTableItWasMadeWith()
    {
        QVERIFY(m_unit.pushValue(S::DISTANCE_UNITS, "mm"));
        // Made while no table is active, which cleanup guarantees at the start of a test.
        auto *without = distance(QPoint(80, 80), QPoint(180, 80));
        Tables::setActiveTable(QStringLiteral("Bovine"), QStringLiteral("Gestation (AMN)"));
        const Table *gestation = Tables::s_activeTable;
        QVERIFY(gestation);
        auto *with = distance(QPoint(80, 140), QPoint(180, 170));
        // The active table is cleared before the texts are made, so a caliper that looked it up
        // late would lose its second line.
        Tables::setActiveTable(QStringLiteral("Bovine"), QStringLiteral("None"));
        QCOMPARE(Tables::s_activeTable, nullptr);
        QCOMPARE(with->table(), gestation);
        QCOMPARE(without->table(), nullptr);
        const QLineF line(80, 140, 180, 170);
        const QString text = with->distanceString(line);
        QCOMPARE(text, measurementString(line, 0, false, with->side(), 0, gestation));
        // With a table the label gets the looked-up days and, on a line of its own, the table's
        // name; without one it has no line break.
        QVERIFY2(text.endsWith(QStringLiteral(" Days\nGestation (AMN)")), qPrintable(text));
        QVERIFY(!without->distanceString(QLineF(80, 80, 180, 80)).contains(QLatin1Char('\n')));
        saveScreen(QStringLiteral("distance-table"));
    }

    void distanceInTheStripUsesTheStripsOwnHeight()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        // The strip starts at the halved height and takes the rest, odd pixel included: a pane 542
        // high gives a top of 270 and a strip of 271.
        const int top = (m_pane->height() - 1) / 2;
        const int stripHeight = (m_pane->height() - 1) - top;
        auto *caliper = beginAt<DistanceDrawing>(m_pane, QPoint(200, top + 20));
        // The start point decides the side, before any end is set.
        QCOMPARE(caliper->side(), int(Drawing::LowerStrip));
        // Half the strip's height is half its velocity range (-29 to 29),
        // whatever the strip's height: 270 on the one-row models, more on the
        // two-row ones.
        const QLineF half(200, top + 20, 200, top + 20 + stripHeight / 2);
        QCOMPARE(caliper->distanceString(half), QStringLiteral("29cm/s"));
        // The 4 is the lower strip. Passing its height explicitly must give the same text as the
        // caliper's own.
        QCOMPARE(caliper->distanceString(half), measurementString(half, 0, false, 4, float(stripHeight), nullptr));
    }

    void distanceInMillimetres_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("inStrip");
        QTest::addColumn<float>("expected");
        // 100000 nm per pixel, 10 pixels a millimetre; the line is 300 across
        // and 400 down.
        QTest::newRow("whole image: its length") << QByteArray("B") << false << 50.0f;
        QTest::newRow("upper image: its length") << QByteArray("PW") << false << 50.0f;
        QTest::newRow("lower strip: its depth only") << QByteArray("B+M") << true << 40.0f;
    }

    void distanceInMillimetres()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, inStrip);
        QFETCH(float, expected);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, mode));
        // Ten pixels below the middle lies inside the lower strip when the mode has one.
        const QPoint start(20, inStrip ? m_pane->height() / 2 + 10 : 20);
        auto *caliper = beginAt<DistanceDrawing>(m_pane, start);
        QCOMPARE(caliper->side() == Drawing::LowerStrip, inStrip);
        const QPoint end = start + QPoint(300, 400);
        // The end is handed to the caliper directly, without a pointer move through the host.
        caliper->drawingChanged(&end);
        QCOMPARE(caliper->distanceInMM(), expected);
    }

    void onePaintReadsEachScaleOnce()
    {
        for (int i = 0; i < 4; ++i)
            distance(QPoint(40, 40 + 50 * i), QPoint(200, 60 + 50 * i));
        // Synchronised before clearing, so requests caused by making the distances are not counted
        // with those of the paint.
        m_unit.sync();
        m_unit.clearReceived();
        renderPane();
        m_unit.sync();
        // All four lie on the whole image, whose scale takes a single request, so more than one
        // would mean that each label asks for itself.
        QCOMPARE(m_unit.controlManager().receivedKinds().count(Ctl_MsgTypes::CFG_MSG_GET_METADATA), 1);
    }

    // Areas.

    void outlineTracedEitherWayGivesOneArea_data()
    {
        QTest::addColumn<QList<QPoint>>("corners");
        QList<QPoint> reversed(kOutline.rbegin(), kOutline.rend());
        // Corners 3 to 5 followed by 0 to 3: the same loop, starting and ending at (160, 160). The
        // repeated closing corner is dropped.
        QList<QPoint> fromAnotherCorner = kOutline.mid(3, 3) + kOutline.mid(0, 4);
        QTest::newRow("clockwise") << kOutline;
        QTest::newRow("anticlockwise") << reversed;
        QTest::newRow("from another corner") << fromAnotherCorner;
    }

    void outlineTracedEitherWayGivesOneArea()
    {
        QFETCH(QList<QPoint>, corners);
        AreaDrawing *area = traceArea(corners);
        QVERIFY(area->textMode());
        // The L splits into 200 x 60 and 60 x 140: 12000 + 8400 = 20400. The direction must not
        // turn the sign.
        QCOMPARE(area->areaEnclosed(), 20400.0f);
    }

    void areaClosesOnlyAfterLeavingItsStart_data()
    {
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<bool>("closed");
        // Distances are the sum of both axes: (120, 100) and (115, 105) are each exactly 20 from
        // the start, which is not yet beyond.
        QTest::newRow("never beyond 20") << QList<QPoint>{{110, 100}, {120, 100}, {115, 105}, {100, 101}} << false;
        // (106, 103) is 6 + 3 = 9 from the start and closes the outline; (106, 104) in the next
        // row is 10 and does not.
        QTest::newRow("beyond 20, back to 9") << QList<QPoint>{{110, 100}, {130, 100}, {106, 103}} << true;
        QTest::newRow("beyond 20, back to 10") << QList<QPoint>{{110, 100}, {130, 100}, {106, 104}} << false;
        // The distance from the start counts, not the last sample's.
        QTest::newRow("beyond 20 between samples, back to 9")
            << QList<QPoint>{{115, 100}, {121, 100}, {105, 104}} << true;
    }

    void areaClosesOnlyAfterLeavingItsStart()
    {
        QFETCH(QList<QPoint>, path);
        QFETCH(bool, closed);
        auto *area = beginAt<AreaDrawing>(m_pane, QPoint(100, 100));
        // Attached before the first move, so that no change of mode is missed.
        QSignalSpy textMode(area, &AreaDrawing::textModeChanged);
        for (const QPoint &p : path)
            movePointer(m_pane, p);
        QCOMPARE(area->textMode(), closed);
        // Closing is announced once, and a trace that stays open announces nothing.
        QCOMPARE(textMode.size(), closed ? 1 : 0);
        // Closing snaps the end to the start, although the pointer stopped up to 9 away.
        if (closed)
            QCOMPARE(area->endPoint(), QPoint(100, 100));
    }

    void areaSamplesOnlyBeyondEightPixels()
    {
        auto *area = beginAt<AreaDrawing>(m_pane, QPoint(100, 100));
        movePointer(m_pane, QPoint(105, 103)); // 8 away: no sample
        // The outline holds its start point from the beginning, so a size of 1 means that nothing
        // was added.
        QCOMPARE(area->outline().size(), 1);
        movePointer(m_pane, QPoint(105, 104)); // 9 away
        QCOMPARE(area->outline(), QPolygon({QPoint(100, 100), QPoint(105, 104)}));
        // The end moves to the new sample, not merely to wherever the pointer is.
        QCOMPARE(area->endPoint(), QPoint(105, 104));
    }

    void areaHoldsOnlyItsOutlineOnceCommitted()
    {
        AreaDrawing *area = traceArea(kOutline);
        QVERIFY(area->textMode());
        // Closed: the pane-sized image is gone already.
        QVERIFY(area->heldBytes() < 4096);
        auto *open = beginAt<AreaDrawing>(m_pane, QPoint(400, 100));
        movePointer(m_pane, QPoint(420, 120));
        // Four bytes a pixel, the least that an image of the pane's size in 32 bit colour takes.
        const qsizetype paneBytes = qsizetype(m_pane->width()) * m_pane->height() * 4;
        QVERIFY(open->heldBytes() >= paneBytes);
        host().commitDrawing();
        QVERIFY(open->heldBytes() < 4096);
        // The start and the one move, 40 away; committing an open trace adds no closing point.
        QCOMPARE(open->outline().size(), 2);

        // The outline is painted from its points, in the colour of its
        // selection.
        const QRect outline = kOutline.isEmpty() ? QRect() : QPolygon(kOutline).boundingRect().adjusted(-3, -3, 3, 3);
        QVERIFY(pixelsOf(renderPane(), outline, kGreen) > 50);
        QVERIFY(host().selectDrawing(area));
        const QImage selected = renderPane();
        // The selection colour replaces the green altogether, so an outline painted twice would
        // leave some behind.
        QCOMPARE(pixelsOf(selected, outline, kGreen), 0);
        QVERIFY(pixelsOf(selected, outline, Drawing::SelectedColor()) > 50);
    }

    void areaLabelShowsItsValuePicture()
    {
        AreaDrawing *area = traceArea(kOutline);
        // The outline is closed, so this move places the label instead of extending the trace.
        movePointer(m_pane, QPoint(330, 200));
        QCOMPARE(area->label()->endPoint(), QPoint(330, 200));
        host().commitDrawing();
        saveScreen(QStringLiteral("area"));
        const QString value = areaString(area->areaEnclosed(), area->side());
        QVERIFY2(value.endsWith(QStringLiteral("^2")), qPrintable(value));
        // Without the measurement panel there are no letters, and the box shows the value itself.
        if (area->letter().isEmpty()) {
            QCOMPARE(area->label()->text(), value);
        } else {
            // The box shows the letter; the value is the letter's.
            QCOMPARE(area->label()->text(), area->letter());
            QCOMPARE(LabelMap::Instance()->valueAt(area->letter()), value);
        }
    }

    // A repaint of a small region paints only the measurements whose
    // bounding rectangles meet it: a finished figure must paint nothing
    // outside its own.
    void finishedFiguresPaintInsideTheirBoundingRectangles()
    {
        AreaDrawing *area = traceArea(kOutline);
        movePointer(m_pane, QPoint(330, 200));
        host().commitDrawing();
        DistanceDrawing *caliper = distance(QPoint(420, 300), QPoint(600, 420));
        const QImage pane = renderPane();
        // Starts empty; uniting it with each painted pixel grows it to the smallest rectangle
        // around them all.
        QRect painted;
        for (int y = 0; y < pane.height(); ++y) {
            for (int x = 0; x < pane.width(); ++x) {
                // Any trace of alpha counts, so faint antialiased edges must lie inside as well.
                if (qAlpha(pane.pixel(x, y)))
                    painted |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!painted.isEmpty());
        const QRect covered = area->boundingRect() | caliper->boundingRect();
        // Rectangles that filled the pane would make the next check pass whatever was painted.
        QVERIFY(covered != m_pane->rect());
        QVERIFY2(covered.contains(painted),
            qPrintable(QStringLiteral("painted %1,%2 %3x%4")
                           .arg(painted.x())
                           .arg(painted.y())
                           .arg(painted.width())
                           .arg(painted.height())));
    }

    // Doppler trace.

    void traceWithoutHorizontalRunGivesNoValues()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        // Three quarters down is about the middle of the lower strip.
        const int y = m_pane->height() * 3 / 4;
        auto *wave = beginAt<WaveDrawing>(m_pane, QPoint(200, y));
        // x stays at 200, so the run is 0 and a mean over it would divide by 0.
        for (int dy : {-30, 20, -50, 40})
            movePointer(m_pane, QPoint(200, y + dy));
        // Started at -1 to show that the results are set to 0 even though the call returns false.
        float minY = -1;
        float maxY = -1;
        float meanY = -1;
        QVERIFY(!wave->getMinMaxMeanPix(minY, maxY, meanY));
        QCOMPARE(minY, 0.0f);
        QCOMPARE(maxY, 0.0f);
        QCOMPARE(meanY, 0.0f);
    }

    void traceSumsItsRunAndExtremes()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        const int y = m_pane->height() * 3 / 4;
        auto *wave = beginAt<WaveDrawing>(m_pane, QPoint(100, y));
        movePointer(m_pane, QPoint(120, y - 20));
        movePointer(m_pane, QPoint(140, y + 20));
        movePointer(m_pane, QPoint(143, y + 22)); // too near: no sample
        float minY = 0;
        float maxY = 0;
        float meanY = 0;
        QVERIFY(wave->getMinMaxMeanPix(minY, maxY, meanY));
        // Two samples of 20 pixels each; the last move is 3 + 2 = 5 from the second one and adds
        // nothing.
        QCOMPARE(wave->run(), 40u);
        // y grows downwards, so the minimum is the highest point on the screen.
        QCOMPARE(minY, float(y - 20));
        QCOMPARE(maxY, float(y + 20));
        // (20 x (y - 10) + 20 x y) / 40
        QCOMPARE(meanY, float(y) - 5);
        // A few beats more for the picture, the end marker at the pointer.
        for (int x = 150; x < 460; x += 10)
            movePointer(m_pane, QPoint(x, y - int(40 * std::abs(std::sin((x - 140) / 40.0)))));
        saveScreen(QStringLiteral("wave"));
    }

    void firstTraceSegmentIsPaintedHoweverShort()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        const int y = m_pane->height() * 3 / 4;
        auto *wave = beginAt<WaveDrawing>(m_pane, QPoint(300, y));
        // Only 3 + 2 = 5 from the start, which a later sample would not be allowed, but the first
        // is taken at any length.
        movePointer(m_pane, QPoint(303, y + 2));
        QCOMPARE(wave->endPoint(), QPoint(303, y + 2));
        QCOMPARE(wave->run(), 3u);
        movePointer(m_pane, QPoint(306, y + 4));
        // This move is 10 from the start but 5 from the last sample, and it is the latter that
        // counts, so the end stays.
        QCOMPARE(wave->endPoint(), QPoint(303, y + 2));
        host().commitDrawing();
        // The first segment beside the start marker (x 300), green once the
        // trace is finished.
        QVERIFY(pixelsOf(renderPane(), QRect(301, y - 1, 2, 4), kGreen) > 0);
    }

    void zeroLineFollowsTheVelocityRange_data()
    {
        QTest::addColumn<QByteArray>("baseline");
        QTest::addColumn<float>("fraction"); // of the strip's height below its top
        // The fraction is upper / (upper - lower): 29 / 58 = 0.5, and 30 / 40 = 0.75 in the next
        // row.
        QTest::newRow("symmetric") << QByteArray("-29:29") << 0.5f;
        QTest::newRow("shifted") << QByteArray("-10:30") << 0.75f;
        // The quotient would be 0 / 0 here, so the line falls back to the middle of the strip.
        QTest::newRow("empty range") << QByteArray("0:0") << 0.5f;
    }

    void zeroLineFollowsTheVelocityRange()
    {
        QFETCH(QByteArray, baseline);
        QFETCH(float, fraction);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        QVERIFY(m_unit.pushValue(S::BASELINE, baseline));
        // Begun close to the bottom edge, which lies in the lower strip on every model.
        auto *wave = beginAt<WaveDrawing>(m_pane, QPoint(100, m_pane->height() - 10));
        const int top = (m_pane->height() - 1) / 2;
        QCOMPARE(wave->stripTopLeft(), QPoint(0, top));
        QCOMPARE(wave->stripHeight(), m_pane->height() - 1 - top);
        // Half a pixel is allowed for rounding the line to a whole row.
        QVERIFY(qAbs(wave->zeroLineY() - (top + fraction * wave->stripHeight())) <= 0.5f);
    }

    // Letters on the models with the measurement side panel.

    void anOlderCaliperRepaintedWritesItsOwnLetter()
    {
        if (!OemConfig::Instance()->hasLumoSideBar())
            QSKIP("no measurement panel on this model");
        LabelMap *letters = LabelMap::Instance();
        // The distance() helper is not used, because it would store a made-up value where this
        // test needs the one written by painting.
        auto *a = beginAt<DistanceDrawing>(m_pane, QPoint(60, 60));
        movePointer(m_pane, QPoint(160, 60));
        host().commitDrawing();
        // Painting stores the value of A, which marks the letter as taken and lets the next
        // caliper become B.
        renderPane();
        auto *b = beginAt<DistanceDrawing>(m_pane, QPoint(60, 140));
        movePointer(m_pane, QPoint(200, 140));
        host().commitDrawing();
        QCOMPARE(b->letter(), QStringLiteral("B"));
        // A is changed after B was begun: its new value is A's, B keeps its own.
        const QPoint newEnd(260, 60);
        // Changes the finished caliper directly, while B is the most recent letter.
        a->drawingChanged(&newEnd);
        renderPane();
        QCOMPARE(letters->valueAt(QStringLiteral("A")), a->distanceString(QLineF(QPoint(60, 60), newEnd)));
        QCOMPARE(letters->valueAt(QStringLiteral("B")), b->distanceString(QLineF(60, 140, 200, 140)));
        // The lines are 200 and 140 pixels long, so equal texts would mean that one value had
        // overwritten the other.
        QVERIFY(letters->valueAt(QStringLiteral("A")) != letters->valueAt(QStringLiteral("B")));
    }

    void deletingAnAnnotationFreesNoLetter()
    {
        if (!OemConfig::Instance()->hasLumoSideBar())
            QSKIP("no measurement panel on this model");
        LabelMap *letters = LabelMap::Instance();
        auto *a = distance(QPoint(60, 60), QPoint(160, 60));
        // Made between the two calipers, so a letter taken by the note would push the second one
        // on to C.
        auto *note = beginAt<TextDrawing>(m_pane, QPoint(60, 100));
        note->setText(QStringLiteral("NOTE"));
        host().commitDrawing();
        auto *b = distance(QPoint(60, 140), QPoint(160, 140));
        QCOMPARE(a->letter(), QStringLiteral("A"));
        QCOMPARE(b->letter(), QStringLiteral("B"));
        QVERIFY(note->letter().isEmpty());
        // clearSelectedDrawing acts on the selection, so the note has to be selected first.
        QVERIFY(host().selectDrawing(note));
        host().clearSelectedDrawing();
        QVERIFY(!letters->isFree(QStringLiteral("A")));
        QVERIFY(!letters->isFree(QStringLiteral("B")));
        QVERIFY(letters->isFree(QStringLiteral("C")));
        // The next letter is C: the deletion neither freed A or B nor used up a letter.
        QCOMPARE(distance(QPoint(60, 180), QPoint(160, 180))->letter(), QStringLiteral("C"));
    }
};

QTEST_MAIN(TestCalipers)
#include "tst_calipers.moc"
