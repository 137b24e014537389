// The drawing base: the side of the pane a drawing belongs to, the points it
// may take there, its selection, its font size and pens, and the region cache
// in the main window's coordinates.
#include "ImageAreaTest.h"

#include "OemConfig.h"
#include "RegionCache.h"
#include "Settings.h"
#include "VideoPane.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace {
using S = Cfg_Settings;

// The sounds the settings facade asked for (the error beep at a limit).
QList<int> g_beeps;
// Installed through Settings::setAudioHook() in initTestCase(). The list keeps growing over the
// whole run, so a test that counts beeps has to clear it first.
void recordBeep(userAudioSounds sound)
{
    g_beeps << int(sound);
}
} // namespace

// The tests share one front end and one pane. A Mark built on the stack belongs to its test alone,
// while one begun through the pane's host stays in the host's list until the test clears it,
// because cleanup() does not. Settings other than the scan mode also stay as a test leaves them.
class TestDrawing : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    VideoPane *m_pane = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // When this fails, Qt Test runs none of the test functions, so none of them meets the null
        // m_pane.
        QVERIFY(m_unit.start());
        Settings::setAudioHook(recordBeep);
        m_pane = showPane();
    }

    // Runs after each data row, also after a failed one, so a row in dual view or B+M cannot
    // change the side that drawings of the next row get.
    void cleanup()
    {
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_WHOLE);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
    }

    void sideIsFixedWhereTheDrawingBegins_data()
    {
        QTest::addColumn<int>("focus");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QPoint>("start"); // in halves of the pane, plus pixels
        // The rows pair the numbers with places: 0 left, 1 right, 2 the whole pane, 3 upper, 4
        // lower.
        QTest::addColumn<int>("side");
        const int whole = QDM_SCREEN_LOCATION_WHOLE;
        const int left = QDM_SCREEN_LOCATION_LEFT;
        const int right = QDM_SCREEN_LOCATION_RIGHT;
        // x or y -1 in "start" stands for the pane's middle; other values
        // are offsets from it.
        QTest::newRow("negative start in dual view") << right << QByteArray("B") << QPoint(-10000, 0) << 2;
        QTest::newRow("negative start in B+M") << whole << QByteArray("B+M") << QPoint(0, -10000) << 2;
        QTest::newRow("dual view, middle is left") << left << QByteArray("B") << QPoint(0, 0) << 0;
        QTest::newRow("dual view, past middle is right") << left << QByteArray("B") << QPoint(1, 0) << 1;
        // The point lies 100 below the middle, which B+M alone would call lower (4). In dual view
        // only the x offset of 1 counts, which gives right (1).
        QTest::newRow("dual view wins over B+M") << right << QByteArray("B+M") << QPoint(1, 100) << 1;
        QTest::newRow("B+M, middle is upper") << whole << QByteArray("B+M") << QPoint(0, 0) << 3;
        QTest::newRow("B+M, past middle is lower") << whole << QByteArray("B+M") << QPoint(0, 1) << 4;
        QTest::newRow("PW, past middle is lower") << whole << QByteArray("PW") << QPoint(0, 1) << 4;
        // The mode is compared with its case, so "pw" does not split the pane.
        QTest::newRow("pw is not pulsed wave") << whole << QByteArray("pw") << QPoint(0, 1) << 2;
        QTest::newRow("B mode is the whole pane") << whole << QByteArray("B") << QPoint(0, 1) << 2;
    }

    void sideIsFixedWhereTheDrawingBegins()
    {
        QFETCH(int, focus);
        QFETCH(QByteArray, mode);
        QFETCH(QPoint, start);
        QFETCH(int, side);
        // The focus and the mode have to be in place before the Mark is built, since its side is
        // settled at that moment.
        m_pane->setFocusLocation(Qdm_ScreenLocation_t(focus));
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, mode));
        // Each start is added to the middle as it stands: (0, 0) is the middle itself, (0, 1) the
        // first row below it, and -10000 falls outside the pane.
        const QPoint middle(m_pane->width() / 2, m_pane->height() / 2);
        Mark mark(m_pane, middle + start);
        QCOMPARE(mark.side(), side);
        // Later changes of the mode do not move it.
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
        QCOMPARE(mark.side(), side);
    }

    // Each row begins a drawing on one side and then asks for a point beyond that side. The answer
    // has to be the nearest point the side allows, with x and y limited separately.
    void limitedPointKeepsToTheSide_data()
    {
        QTest::addColumn<int>("focus");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QString>("expected"); // "x0": the pane's middle column, ...
        const QPoint far(100000, 100000);
        QTest::newRow("whole: far corner")
            << int(QDM_SCREEN_LOCATION_WHOLE) << QByteArray("B") << QPoint(5, 5) << far << "corner";
        QTest::newRow("whole: negative") << int(QDM_SCREEN_LOCATION_WHOLE) << QByteArray("B") << QPoint(5, 5)
                                         << QPoint(-7, -7) << "origin";
        QTest::newRow("left half: far right")
            << int(QDM_SCREEN_LOCATION_LEFT) << QByteArray("B") << QPoint(5, 5) << far << "left-max";
        // The focus is left here too. It is the start at x 10000, right of the middle, that puts
        // the drawing on the right.
        QTest::newRow("right half: far left")
            << int(QDM_SCREEN_LOCATION_LEFT) << QByteArray("B") << QPoint(10000, 5) << QPoint(0, 0) << "right-min";
        QTest::newRow("upper: far down") << int(QDM_SCREEN_LOCATION_WHOLE) << QByteArray("B+M") << QPoint(5, 5) << far
                                         << "upper-max";
        QTest::newRow("lower: far up") << int(QDM_SCREEN_LOCATION_WHOLE) << QByteArray("PW") << QPoint(5, 10000)
                                       << QPoint(0, 0) << "lower-min";
    }

    void limitedPointKeepsToTheSide()
    {
        QFETCH(int, focus);
        QFETCH(QByteArray, mode);
        QFETCH(QPoint, start);
        QFETCH(QPoint, wanted);
        QFETCH(QString, expected);
        m_pane->setFocusLocation(Qdm_ScreenLocation_t(focus));
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, mode));
        const int w = m_pane->width();
        const int h = m_pane->height();
        // The halves share their border line. In a pane 800 wide, (800 - 1) / 2 is 399, which is
        // both the last column of the left half and the first of the right; rows work the same
        // way.
        const QHash<QString, QPoint> points{
            {QStringLiteral("corner"), QPoint(w - 1, h - 1)},
            {QStringLiteral("origin"), QPoint(0, 0)},
            {QStringLiteral("left-max"), QPoint((w - 1) / 2, h - 1)},
            {QStringLiteral("right-min"), QPoint((w - 1) / 2, 0)},
            {QStringLiteral("upper-max"), QPoint(w - 1, (h - 1) / 2)},
            {QStringLiteral("lower-min"), QPoint(0, (h - 1) / 2)},
        };
        // The start is used in pane coordinates here, not as an offset from the middle.
        Mark mark(m_pane, start);
        QCOMPARE(mark.limitedPoint(wanted), points.value(expected));
    }

    void setSelectedRefusesHiddenAndUnselectable_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("selected");
        QTest::newRow("visible and selectable") << true << true << true;
        QTest::newRow("invisible") << false << true << false;
        QTest::newRow("unselectable") << true << false << false;
    }

    void setSelectedRefusesHiddenAndUnselectable()
    {
        QFETCH(bool, visible);
        QFETCH(bool, selectable);
        QFETCH(bool, selected);
        VideoPaneDrawing &host = m_pane->drawing;
        // Both drawings are begun through the host because the link back to the earlier drawing
        // comes from its selection: the second is begun while the first is selected.
        Mark *first = host.beginDrawing<Mark>(false);
        QVERIFY(first->selected());
        Mark *second = host.beginDrawing<Mark>(false);
        QCOMPARE(second->returnToDrawing(), first);
        second->commitDrawing();
        // Selecting the first takes the selection from the second, so the result below depends on
        // setSelected(true) alone.
        host.selectDrawing(first);
        second->setVisible(visible);
        second->setSelectable(selectable);
        second->setSelected(true);
        QCOMPARE(second->selected(), selected);
        // A refused selection keeps the drawing it would return to.
        QCOMPARE(second->returnToDrawing(), first);
        host.clearAllDrawings();
    }

    void newDrawingStealsThePointerAndIsSelectable()
    {
        Mark mark(m_pane, QPoint(5, 5));
        QVERIFY(mark.selectable());
        QVERIFY(mark.stealMousePointer());
        // A drawing built without the host already hides the pane's pointer. One begun through the
        // host shows its own cursor() instead.
        QCOMPARE(m_pane->activeCursor().shape(), Qt::BlankCursor);
        QVERIFY(mark.commitDrawing());
        QVERIFY(!mark.stealMousePointer());
        QCOMPARE(m_pane->activeCursor().shape(), Qt::ArrowCursor);
    }

    void fontSizeFollowsTheSettingThroughItsLimits()
    {
        QVERIFY(m_unit.pushLimits(S::DRAWING_FONT_SIZE, 10, 12, 1));
        QVERIFY(m_unit.pushValue(S::DRAWING_FONT_SIZE, "11"));
        Mark mark(m_pane, QPoint(5, 5));
        QCOMPARE(mark.fontSize(), 11);
        QCOMPARE(mark.defaultFont().pointSize(), 11);
        QVERIFY(mark.defaultFont().bold());
        QCOMPARE(mark.defaultFont().family(), QStringLiteral("Arial"));
        // Forgets the traffic of the pushes above, so that only what the drawing itself writes is
        // compared.
        m_unit.clearReceived();
        g_beeps.clear();
        // From 11 the first step reaches the limit of 12 and is written. The second changes
        // nothing, writes nothing and beeps, hence one written value and one beep.
        mark.increaseFontSize();
        mark.increaseFontSize();
        QCOMPARE(mark.fontSize(), 12);
        QCOMPARE(m_unit.writtenValues(S::DRAWING_FONT_SIZE), QList<QByteArray>{"12"});
        QCOMPARE(g_beeps, QList<int>{1});
        // A drawing made earlier keeps its size.
        Mark later(m_pane, QPoint(5, 5));
        QCOMPARE(later.fontSize(), 12);
        later.decreaseFontSize();
        QCOMPARE(mark.fontSize(), 12);
    }

    void degreesToRadiansUsesElevenDecimals()
    {
        QCOMPARE(Drawing::degreesToRadians(180), 3.14159265359);
        // QCOMPARE allows doubles a relative difference of about 1e-12, and the two constants
        // differ by far less, so the comparison above would accept M_PI as well. Only this exact
        // test tells them apart.
        QVERIFY(Drawing::degreesToRadians(180) != M_PI);
        QCOMPARE(Drawing::degreesToRadians(90), 3.14159265359 / 2);
    }

    void defaultPenIsDottedGreenOrSelectedBlue()
    {
        VideoPaneDrawing &host = m_pane->drawing;
        // The blue pen depends on being selected, so the mark is begun through the host. Its own
        // commit ends the selection, and the same call then gives the green pen.
        Mark *mark = host.beginDrawing<Mark>(false);
        QCOMPARE(mark->defaultPen().color(), QColor(0, 0, 255));
        mark->commitDrawing();
        const QPen pen = mark->defaultPen();
        QCOMPARE(pen.color(), QColor(0, 150, 0));
        QCOMPARE(pen.width(), 2);
        // Qt counts dash lengths in pen widths: at width 2 this is a dash of 2 pixels and a gap of
        // 12, before the round caps lengthen each dot.
        QCOMPARE(pen.dashPattern(), (QList<qreal>{1, 6}));
        QCOMPARE(pen.capStyle(), Qt::RoundCap);
        QCOMPARE(pen.joinStyle(), Qt::RoundJoin);
        host.clearAllDrawings();
    }

    void dopplerPenIsBlueWhileActiveElseTheModelsColour()
    {
        const QPen dashed = Drawing::getDopplerPen(true, true);
        QCOMPARE(dashed.color(), Drawing::SelectedColor());
        QCOMPARE(dashed.dashPattern(), (QList<qreal>{4, 10}));
        QCOMPARE(Drawing::getDopplerPen(true, false).style(), Qt::SolidLine);
        // The second argument asks for dashes but counts only while the first is true, so the idle
        // pen is solid.
        const QPen idle = Drawing::getDopplerPen(false, true);
        QCOMPARE(idle.color(), OemConfig::Instance()->getOemColor());
        QCOMPARE(idle.style(), Qt::SolidLine);
        QCOMPARE(idle.width(), 2);
    }

    void imageAreaFromTheGeometrySettings()
    {
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_X1, "100"));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_Y1, "60"));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_X2, "499"));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_Y2, "359"));
        Mark mark(m_pane, QPoint(5, 5));
        const QPoint origin = m_pane->mapToGlobal(QPoint(0, 0));
        // The settings are screen coordinates and both corners are inclusive: 499 - 100 + 1 is 400
        // wide and 359 - 60 + 1 is 300 high. Taking off the pane's global origin turns the corner
        // into pane coordinates.
        QCOMPARE(mark.ultrasoundImageArea(), QRectF(100 - origin.x(), 60 - origin.y(), 400, 300));
    }

    void regionCacheKeepsMainWindowCoordinates()
    {
        RegionCache cache(m_pane, RegionCache::UpdateBoundingRect);
        QVERIFY(cache.get().isNull());
        cache.set(QRect(10, 20, 30, 40));
        QCOMPARE(cache.get(), QRect(10, 20, 30, 40));
        // The pane moves inside the window: the remembered place stays put
        // on the screen.
        const QPoint before = m_pane->pos();
        m_pane->move(before + QPoint(7, 3));
        // The pane went 7 right and 3 down, so the same place on the screen is now at (10 - 7, 20
        // - 3) in the pane.
        QCOMPARE(cache.get(), QRect(3, 17, 30, 40));
        // The pane is shared by the whole class and has to stand where showPane() put it.
        m_pane->move(before);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file
// rather than in a header.
QTEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
