// The calculation overlay over fixed drawings: what it collects, the prompts
// it shows, the results it computes (on the image, or in the side panel on
// the models that have one) and how it chains the Teichholz distances.
#include "MeasurementsTest.h"

#include "AreaDrawing.h"
#include "CalcDrawing.h"
#include "DistanceDrawing.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "MeasurementString.h"
#include "OemConfig.h"
#include "StdoutCapture.h"
#include "TextDrawing.h"
#include "VideoPane.h"
#include "WaveDrawing.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

namespace {
using S = Cfg_Settings;
using P = LumoSideBar;

// Volumes follow 7 / (2.4 + D) * D^3 with D in cm. LVIDd 3.8 gives 61.95 and LVIDs 2.4 gives
// 20.16, shown as 61 and 20 because the expected text cuts off the decimals. EF comes from the
// uncut volumes: 41.79 / 61.95 is 67.5%, whereas 41 / 61 would give 67.2%. FS is (38 - 24) / 38.
const QString kTeichholzTypical =
    QStringLiteral("lVSd: 8mm\nLVIDd: 38mm\nLVPWd: 8mm\nlVSs: 12mm\nLVIDs: 24mm\nLVPWs: 12mm\n"
                   "----------\nEDV: 61ml\nEDS: 20ml\nSV: 41ml\nEF: 67.5%\nFS: 36.8%");

// Decides where a finished result is expected: on a page of the side panel, with the overlay's own
// text empty, or in the overlay's text on the image. Prompts stay on the image either way.
bool sidePanel()
{
    return OemConfig::Instance()->hasLumoSideBar();
}

// A rectangle's outline from corner, traced in steps of 10 pixels: closed
// by coming back to its start.
QList<QPoint> rectangle(const QPoint &corner, int width, int height)
{
    // The corner itself is not listed first, because the caller has already begun the drawing
    // there; the last point is the corner again.
    QList<QPoint> path;
    QPoint at = corner;
    const QPoint steps[] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    // Sides should be multiples of 10, as the division drops the rest: 105 would be traced as 100.
    // A 100 by 60 rectangle gives 10 + 6 + 10 + 6 = 32 points.
    const int counts[] = {width / 10, height / 10, width / 10, height / 10};
    for (int side = 0; side < 4; ++side) {
        for (int i = 0; i < counts[side]; ++i)
            path << (at += steps[side]);
    }
    return path;
}

// The indices as the vet expects them from a trace's velocities (peak,
// lowest and mean speed of the flow, in its own direction).
QString indices(double peak, double floor, double mean)
{
    // A zero divisor has to give "--", since a floating point division would print "inf" or "nan".
    const auto show = [](double dividend, double divisor) {
        return divisor == 0 ? QStringLiteral("--") : QString::number(dividend / divisor, 'f', 2);
    };
    // All three are ratios, so the unit cancels and pixel heights serve as well as velocities.
    // Peak 50, floor 10 and mean 23.33 give PI 40 / 23.33 = 1.71, RI 40 / 50 = 0.80 and S/D 50 /
    // 10 = 5.00.
    return QStringLiteral("PI: %1\nRI: %2\nS/D: %3")
        .arg(show(peak - floor, mean), show(peak - floor, peak), show(peak, floor));
}
} // namespace

// Every test draws on the same pane, through helpers that begin, move and commit as a user would.
// A test makes its overlay, adds figures, has the pane painted where a result depends on it, and
// then compares texts. What a test leaves on the pane or in the unit's settings must be undone in
// cleanup().
class TestCalculations : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Null until initTestCase() has started the unit; the helpers use it without checking.
    VideoPane *m_pane = nullptr;

    VideoPaneDrawing &host() { return m_pane->drawing; }
    LumoSideBar *panel() { return LumoSideBar::Instance(nullptr); }

    // Call this before distance() in the LA/AO and Teichholz tests: setting either mode deletes
    // the distances already drawn.
    CalcDrawing *overlay(CalcDrawing::CalcMode mode)
    {
        auto *calculation = beginAt<CalcDrawing>(m_pane, QPoint(5, 5));
        calculation->setMode(mode);
        return calculation;
    }

    // A committed horizontal distance of mm millimetres (10 pixels each) on
    // row row.
    DistanceDrawing *distance(int mm, int row)
    {
        // Rows are 30 pixels apart so the calipers do not overlap: row 0 lies at y 60, row 5 at y
        // 210. With mm 0 the pointer moves to its own start, which gives a distance of no length.
        const QPoint start(20, 60 + 30 * row);
        auto *caliper = beginAt<DistanceDrawing>(m_pane, start);
        movePointer(m_pane, start + QPoint(10 * mm, 0));
        host().commitDrawing();
        renderPane(); // its first paint writes its letter's value
        return caliper;
    }

    // Sizes are in pixels, and the enclosed area counts in the same unit as the stored areas: 100
    // by 100 compares as 10000 with a stored 40000.
    AreaDrawing *area(const QPoint &corner, int width, int height)
    {
        auto *traced = beginAt<AreaDrawing>(m_pane, corner);
        for (const QPoint &p : rectangle(corner, width, height))
            movePointer(m_pane, p);
        host().commitDrawing(); // places the label where the outline closed
        return traced;
    }

    // What the vet reads of a ratio result: the image's text, or the panel's
    // page on the models that have one.
    QString ratioShown(CalcDrawing *calculation, P::Page page)
    {
        // The panel's page is filled when the overlay paints, so reading the label without this
        // could return an older text.
        renderPane();
        return sidePanel() ? panel()->label(page)->text() : calculation->text();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_pane = showPane();
    }

    // Qt Test runs this after every test function and after each data row, so rows cannot see each
    // other's figures.
    void cleanup()
    {
        host().clearAllDrawings();
        // percentChange() moves the focus to the left image; left there, the next test would not
        // start in single view.
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_WHOLE);
        // Stored areas are collected along with drawn ones, so those set by one test would count
        // as a first or second area in the next.
        for (int location : {0, 1, 2})
            m_unit.controlManager().setMetadata(location, S::AREA_DRAWINGS, QByteArray());
        // dopplerIndices() switches to PW; the other tests expect to draw on a B image.
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
        QVERIFY(m_unit.pushValue(S::BASELINE, "-29:29"));
    }

    void neverSelectedAndCoversFourteenLines()
    {
        CalcDrawing *calculation = overlay(CalcDrawing::LesionPercentage);
        // The host must refuse the overlay, not merely leave it unselected, so both the return
        // value and the overlay's state are checked.
        QVERIFY(!host().selectDrawing(calculation));
        QVERIFY(!calculation->selected());
        QCOMPARE(calculation->cursor().shape(), Qt::BlankCursor);
        const QFontMetrics metrics(calculation->defaultFont());
        // The box is fixed and does not shrink to the current text. Its width is that of the
        // longest percent change line, and its 14 lines hold the longest result, Teichholz on the
        // image, which takes 13: a heading, six distances, a rule and five values.
        QCOMPARE(calculation->boundingRect(),
            QRect(0, metrics.height(), metrics.horizontalAdvance(QStringLiteral("xxx.x% - yyy.y% = zzz.z%")),
                14 * metrics.height()));
        calculation->setMode(CalcDrawing::None);
        QCOMPARE(calculation->text(), QString());
    }

    // Teichholz.

    void teichholzFollowsItsFormula_data()
    {
        // Distances in the order they are drawn, which is the only thing that tells the overlay
        // which is which.
        QTest::addColumn<QList<int>>("mm");
        QTest::addColumn<QString>("body");
        QTest::newRow("typical heart") << QList<int>{8, 38, 8, 12, 24, 12} << kTeichholzTypical;
        // LVIDd 5.5 cm gives 7 / 7.9 * 166.375 = 147.4 and LVIDs 3.7 cm gives 7 / 6.1 * 50.653 =
        // 58.1. SV is then 89.3, EF 60.6% and FS 18 / 55 = 32.7%.
        QTest::newRow("larger heart") << QList<int>{10, 55, 11, 14, 37, 13}
                                      << QStringLiteral("lVSd: 10mm\nLVIDd: 55mm\nLVPWd: 11mm\nlVSs: 14mm\nLVIDs: "
                                                        "37mm\nLVPWs: 13mm\n----------\nEDV: 147ml\nEDS: 58ml\nSV: "
                                                        "89ml\nEF: 60.6%\nFS: 32.7%");
        // Without a diastolic diameter there is no ejection or shortening
        // fraction to show: never "inf" or "nan".
        QTest::newRow("no diastolic diameter")
            << QList<int>{8, 0, 8, 12, 24, 12}
            << QStringLiteral("lVSd: 8mm\nLVIDd: 0mm\nLVPWd: 8mm\nlVSs: 12mm\nLVIDs: 24mm\nLVPWs: 12mm\n"
                              "----------\nEDV: 0ml\nEDS: 20ml\nSV: -20ml\nEF: --%\nFS: --%");
    }

    void teichholzFollowsItsFormula()
    {
        QFETCH(QList<int>, mm);
        QFETCH(QString, body);
        CalcDrawing *calculation = overlay(CalcDrawing::Teichholz);
        for (int i = 0; i < mm.size(); ++i)
            distance(mm.at(i), i);
        // One more paint after the sixth distance, so that the overlay has computed from all six
        // before its result is read.
        renderPane();
        if (sidePanel()) {
            QCOMPARE(calculation->text(), QString());
            QCOMPARE(panel()->label(P::TeichholzPage)->text(), body);
            // The result is written under the overlay's own letter, which no
            // distance holds.
            QCOMPARE(LabelMap::Instance()->valueAt(calculation->letter()), body);
            for (DistanceDrawing *caliper : host().findDrawings<DistanceDrawing>())
                QVERIFY(caliper->letter() != calculation->letter());
        } else {
            QCOMPARE(calculation->text(), QStringLiteral("Teichholz\n") + body);
        }
        // currentDataTag() returns a plain char pointer; the QByteArray makes this compare the
        // characters and not the addresses.
        if (QTest::currentDataTag() == QByteArray("typical heart"))
            saveScreen(QStringLiteral("calc-teichholz"));
    }

    // The prompts name the next distance; the caliper menu begins the next
    // one at once except after the third, when the user changes the frame.
    void teichholzPromptsAndChainsItsDistances()
    {
        CalcDrawing *calculation = overlay(CalcDrawing::Teichholz);
        const QStringList prompts{"Draw lVSd", "Draw LVIDd", "Draw LVPWd", "Draw lVSs", "Draw LVIDs", "Draw LVPWs"};
        // Entry i is the answer after distance i has been committed. The breaks after indices 2
        // and 5 follow the end of the diastolic and of the systolic three.
        const QList<bool> another{true, true, false, true, true, false};
        QVERIFY(calculation->needAnotherDistanceDrawing());
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(calculation->text(), prompts.at(i));
            auto *caliper = beginAt<DistanceDrawing>(m_pane, QPoint(20, 60 + 30 * i));
            movePointer(m_pane, QPoint(120, 60 + 30 * i));
            // Still being drawn: its prompt stays.
            QCOMPARE(calculation->text(), prompts.at(i));
            // Nothing is painted between commit and check, so the overlay has to notice the new
            // distance from the commit itself.
            host().commitDrawing();
            QVERIFY(!caliper->selected());
            QCOMPARE(calculation->needAnotherDistanceDrawing(), another.at(i));
        }
        // Checked only for the absence of a prompt, because what follows differs by model: the
        // result on the image, or no text when the panel takes it.
        QVERIFY(!calculation->text().startsWith(QStringLiteral("Draw")));
        calculation->cancelCalcDrawing();
        QCOMPARE(calculation->mode(), CalcDrawing::None);
        QVERIFY(!calculation->needAnotherDistanceDrawing());
    }

    void teichholzUsesOnlyTheFirstSixDistances()
    {
        CalcDrawing *calculation = overlay(CalcDrawing::Teichholz);
        const QList<int> mm{8, 38, 8, 12, 24, 12};
        for (int i = 0; i < mm.size(); ++i)
            distance(mm.at(i), i);
        renderPane();
        const QString result = sidePanel() ? panel()->label(P::TeichholzPage)->text() : calculation->text();
        // A containment check, since the image puts the heading "Teichholz" before the body and
        // the panel does not.
        QVERIFY(result.contains(kTeichholzTypical));
        // A seventh, still being drawn, neither brings a prompt back nor
        // changes the result.
        beginAt<DistanceDrawing>(m_pane, QPoint(20, 400));
        movePointer(m_pane, QPoint(300, 420));
        renderPane();
        QCOMPARE(sidePanel() ? panel()->label(P::TeichholzPage)->text() : calculation->text(), result);
        QVERIFY(!calculation->needAnotherDistanceDrawing());
    }

    // Choosing LA/AO or Teichholz starts from no distances; the areas stay
    // and nothing is left selected.
    void laAoAndTeichholzDeleteEveryDistanceFirst_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("LA/AO") << int(CalcDrawing::LaAo);
        QTest::newRow("Teichholz") << int(CalcDrawing::Teichholz);
    }

    void laAoAndTeichholzDeleteEveryDistanceFirst()
    {
        QFETCH(int, mode);
        distance(10, 0);
        // The area stands between distances in drawing order, so the deletion has to pass over it
        // and still remove the distances after it.
        area(QPoint(300, 200), 100, 100);
        distance(20, 1);
        distance(30, 2);
        CalcDrawing *calculation = overlay(CalcDrawing::CalcMode(mode));
        QVERIFY(host().findDrawings<DistanceDrawing>().isEmpty());
        QCOMPARE(host().findDrawings<AreaDrawing>().size(), 1);
        QVERIFY(!host().drawingInProgress());
        QCOMPARE(host().selectedDrawing(), nullptr);
        // The panel keeps its own list of distances, which must be emptied along with the
        // drawings.
        if (sidePanel())
            QCOMPARE(panel()->distanceList()->count(), 0);
        QCOMPARE(
            calculation->text(), mode == CalcDrawing::LaAo ? QStringLiteral("Draw LA") : QStringLiteral("Draw lVSd"));
    }

    // LA/AO.

    void laAo_data()
    {
        QTest::addColumn<int>("la");
        QTest::addColumn<int>("ao");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ratio above 1") << 14 << 10 << "LA: 14mm\nAO: 10mm\nLA/AO: 140.0%";
        QTest::newRow("fraction") << 24 << 18 << "LA: 24mm\nAO: 18mm\nLA/AO: 133.3%";
        // A distance of 0 mm does not count as drawn, which also keeps AO from becoming a zero
        // divisor.
        QTest::newRow("AO of 0 mm asks again") << 24 << 0 << "Draw AO";
        // The second distance does not move up into LA's place: if 18 mm were taken as LA, the
        // prompt would be "Draw AO".
        QTest::newRow("LA of 0 mm asks again") << 0 << 18 << "Draw LA";
    }

    void laAo()
    {
        QFETCH(int, la);
        QFETCH(int, ao);
        QFETCH(QString, shown);
        CalcDrawing *calculation = overlay(CalcDrawing::LaAo);
        QCOMPARE(calculation->text(), QStringLiteral("Draw LA"));
        distance(la, 0);
        // With LA at 0 mm the prompt is still "Draw LA", so this step is checked only for a usable
        // first distance.
        if (la > 0)
            QCOMPARE(calculation->text(), QStringLiteral("Draw AO"));
        distance(ao, 1);
        // Rows that end in a prompt are read from the image on every model; only a finished ratio
        // goes to the panel.
        const bool result = shown.startsWith(QStringLiteral("LA:"));
        if (sidePanel() && result) {
            QCOMPARE(ratioShown(calculation, P::LaLoPage), shown);
            QCOMPARE(calculation->text(), QString());
            // The caliper menu's cancel clears it.
            calculation->commitDrawing();
            QCOMPARE(panel()->label(P::LaLoPage)->text(), QString());
        } else {
            QCOMPARE(calculation->text(), shown);
        }
        if (QTest::currentDataTag() == QByteArray("ratio above 1"))
            saveScreen(QStringLiteral("calc-laao"));
    }

    // Lesion percentage and percent difference: smaller over larger.

    void ratioOfTwoAreas_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("page");
        QTest::newRow("lesion") << int(CalcDrawing::LesionPercentage) << int(P::LesionPage);
        QTest::newRow("difference, the lesion's number")
            << int(CalcDrawing::PercentDifference) << int(P::PercentDiffPage);
    }

    void ratioOfTwoAreas()
    {
        QFETCH(int, mode);
        QFETCH(int, page);
        CalcDrawing *calculation = overlay(CalcDrawing::CalcMode(mode));
        QCOMPARE(calculation->text(), QStringLiteral("Draw first area"));
        area(QPoint(60, 100), 100, 100);
        QCOMPARE(calculation->text(), QStringLiteral("Draw second area"));
        // 100 by 60 against 100 by 100 is 6000 / 10000, hence 60.0%. The panel's page holds the
        // bare number, the image puts "Result: " before it.
        area(QPoint(300, 100), 100, 60);
        QCOMPARE(ratioShown(calculation, P::Page(page)),
            sidePanel() ? QStringLiteral("60.0%") : QStringLiteral("Result: 60.0%"));
    }

    void lesionWithStoredAreas_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("whole");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QStringList>("logged");
        // The drawn square encloses 10000, and 10000 / 40000 is 25.0%.
        QTest::newRow("one drawn, one stored")
            << QByteArray("40000,") << QByteArray() << true << "25.0" << QStringList{"found meta-LEFT area 40000"};
        QTest::newRow("two stored, none drawn") << QByteArray() << QByteArray("5000,20000,") << false << "25.0"
                                                << QStringList{"foundmeta MAIN area 5000", "foundmeta MAIN area 20000"};
        // Shows the order of collection. The first two found, 8000 and 10000, give 80.0%; reading
        // the whole image first would pair 10000 with 99 and give 1.0%. The third value is still
        // logged although it is not used.
        QTest::newRow("left first, then whole")
            << QByteArray("8000,") << QByteArray("10000,99,") << false << "80.0"
            << QStringList{"found meta-LEFT area 8000", "foundmeta MAIN area 10000", "foundmeta MAIN area 99"};
    }

    void lesionWithStoredAreas()
    {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, whole);
        QFETCH(bool, drawn);
        QFETCH(QString, percent);
        QFETCH(QStringList, logged);
        m_unit.controlManager().setMetadata(0, S::AREA_DRAWINGS, left);
        m_unit.controlManager().setMetadata(2, S::AREA_DRAWINGS, whole);
        // Must precede the overlay, because setting the mode already collects and logs. Each call
        // covers one message, and Qt Test fails the test if that message never comes.
        for (const QString &line : logged)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
        CalcDrawing *calculation = overlay(CalcDrawing::LesionPercentage);
        // Each selection change of a figure collects again (and logs again).
        if (drawn)
            area(QPoint(60, 100), 100, 100);
        QCOMPARE(ratioShown(calculation, P::LesionPage),
            sidePanel() ? percent + QStringLiteral("%") : QStringLiteral("Result: ") + percent + QStringLiteral("%"));
    }

    // An area that never enclosed anything is not one of the two.
    void zeroAreaIsNotCollected()
    {
        m_unit.controlManager().setMetadata(2, S::AREA_DRAWINGS, "5000,");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^foundmeta MAIN area 5000$")));
        CalcDrawing *calculation = overlay(CalcDrawing::LesionPercentage);
        // Begun and committed without a move, so it encloses nothing. If it were taken as the
        // second area, the real square would be left out and the result could not be 5000 / 10000
        // = 50.0%.
        auto *empty = beginAt<AreaDrawing>(m_pane, QPoint(400, 300));
        host().commitDrawing();
        QCOMPARE(empty->areaEnclosed(), 0.0f);
        area(QPoint(60, 100), 100, 100);
        QCOMPARE(ratioShown(calculation, P::LesionPage),
            sidePanel() ? QStringLiteral("50.0%") : QStringLiteral("Result: 50.0%"));
    }

    // Percent change: the left pair's ratio less the right pair's, signed.

    void percentChange_data()
    {
        // The first area on each side is 100 by 100 and the second 100 by this height, so the
        // height is also that side's percentage: 60 and 40 give 60.0% - 40.0% = 20.0%.
        QTest::addColumn<int>("leftHeight");
        QTest::addColumn<int>("rightHeight");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reported");
        QTest::newRow("left larger") << 60 << 40 << "Result:\n60.0% - 40.0% = 20.0%"
                                     << "60.0 - 40.0 = 20.0%";
        QTest::newRow("right larger") << 40 << 60 << "Result:\n40.0% - 60.0% = -20.0%"
                                      << "40.0 - 60.0 = -20.0%";
        QTest::newRow("equal") << 50 << 50 << "Result:\n50.0% - 50.0% = 0.0%"
                               << "50.0 - 50.0 = 0.0%";
    }

    void percentChange()
    {
        QFETCH(int, leftHeight);
        QFETCH(int, rightHeight);
        QFETCH(QString, shown);
        QFETCH(QString, reported);
        // Splits the view into a left and a right image; without it the last two areas would not
        // count as right ones.
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_LEFT);
        CalcDrawing *calculation = overlay(CalcDrawing::PercentChange);
        // Connected before the first area is drawn, so the check that models without the panel
        // send no report covers the whole drawing.
        QSignalSpy reports(calculation, &CalcDrawing::percentChangedTextChanged);
        // 40 pixels into the right half, whatever the pane's width.
        const int right = m_pane->width() / 2 + 40;
        const QStringList prompts{
            "Draw first left area", "Draw second left area", "Draw first right area", "Draw second right area"};
        const QList<QRect> areas{QRect(40, 100, 100, 100), QRect(40, 260, 100, leftHeight), QRect(right, 100, 100, 100),
            QRect(right, 260, 100, rightHeight)};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(calculation->text(), prompts.at(i));
            area(areas.at(i).topLeft(), areas.at(i).width(), areas.at(i).height());
        }
        renderPane();
        if (sidePanel()) {
            QCOMPARE(calculation->text(), QString());
            QVERIFY(!reports.isEmpty());
            // Only the last report is compared, since several paints may each have sent one. Its
            // wording differs from the image's: the two operands carry no percent sign.
            QCOMPARE(reports.last().at(0).toString(), reported);
            qInfo() << "the panel shows" << panel()->label(P::PercentChangePage)->text();
        } else {
            QCOMPARE(calculation->text(), shown);
            QVERIFY(reports.isEmpty());
        }
    }

    // In single view no area is ever on the right image.
    void percentChangeInSingleViewAsksForARightArea()
    {
        CalcDrawing *calculation = overlay(CalcDrawing::PercentChange);
        area(QPoint(40, 100), 100, 100);
        // Although drawn further to the right, it counts as the second left area, so the prompt
        // moves on to the right image and stays there.
        area(QPoint(400, 100), 100, 60);
        QCOMPARE(calculation->text(), QStringLiteral("Draw first right area"));
    }

    // The caliper menu commits the overlay when it cancels the calculation:
    // on the models with the panel, LA/AO and lesion results are cleared and
    // a mode without a result to clear is traced.
    void commitClearsTheRatioResults_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("cleared"); // page, or -1
        QTest::addColumn<bool>("traced");
        QTest::newRow("LA/AO") << int(CalcDrawing::LaAo) << int(P::LaLoPage) << false;
        QTest::newRow("lesion") << int(CalcDrawing::LesionPercentage) << int(P::LesionPage) << false;
        // Neither clears one of the two pages checked here nor traces, unlike the other modes
        // without a page.
        QTest::newRow("Teichholz") << int(CalcDrawing::Teichholz) << -1 << false;
        QTest::newRow("difference") << int(CalcDrawing::PercentDifference) << -1 << true;
        QTest::newRow("change") << int(CalcDrawing::PercentChange) << -1 << true;
        QTest::newRow("indices") << int(CalcDrawing::DopplerIndices) << -1 << true;
        QTest::newRow("none") << int(CalcDrawing::None) << -1 << true;
    }

    void commitClearsTheRatioResults()
    {
        QFETCH(int, mode);
        QFETCH(int, cleared);
        QFETCH(bool, traced);
        CalcDrawing *calculation = overlay(CalcDrawing::CalcMode(mode));
        if (sidePanel()) {
            // A marker on both pages shows that a commit clears its own mode's page and leaves the
            // other alone.
            for (P::Page page : {P::LaLoPage, P::LesionPage})
                panel()->label(page)->setText(QStringLiteral("earlier"));
        }
        // Started after the overlay has its mode, so that only what the commit prints is captured.
        StdoutCapture capture;
        QVERIFY(calculation->commitDrawing());
        const bool trace = capture.text().contains("TRACE: Not valid mode!\n");
        QCOMPARE(trace, sidePanel() && traced);
        if (sidePanel()) {
            for (P::Page page : {P::LaLoPage, P::LesionPage})
                QCOMPARE(panel()->label(page)->text(), page == cleared ? QString() : QStringLiteral("earlier"));
        }
    }

    // Doppler indices.

    void dopplerIndices_data()
    {
        QTest::addColumn<QList<int>>("heights"); // above the zero line, in pixels
        QTest::addColumn<int>("direction"); // 1: towards the probe, -1: away
        QTest::newRow("above the line") << QList<int>{10, 50, 10, 10} << 1;
        QTest::newRow("below the line") << QList<int>{-10, -50, -10, -10} << -1;
        QTest::newRow("only vertical moves") << QList<int>{} << 0;
    }

    void dopplerIndices()
    {
        QFETCH(QList<int>, heights);
        QFETCH(int, direction);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        CalcDrawing *calculation = overlay(CalcDrawing::DopplerIndices);
        QCOMPARE(calculation->text(), QStringLiteral("trace one cycle of wave"));
        // The zero line of the strip, from a trace begun there and dropped.
        beginAt<WaveDrawing>(m_pane, QPoint(100, m_pane->height() * 3 / 4));
        // Read from a real trace because the line's place depends on the strip; the trace is then
        // dropped so that it is not the one measured.
        const float zero = host().findDrawing<WaveDrawing>()->zeroLineY();
        host().stopDrawing();
        const int line = int(zero);
        // The pointer moves in whole pixels but the zero line may lie between two. With the line
        // at 450.5, a point 50 above pixel 450 is really 50.5 above zero, and one 50 below is only
        // 49.5 below.
        const float offset = zero - float(line);

        auto *trace = beginAt<WaveDrawing>(m_pane, QPoint(100, line - (heights.isEmpty() ? 0 : heights.first())));
        int x = 100;
        for (int i = 1; i < heights.size(); ++i)
            movePointer(m_pane, QPoint(x += 20, line - heights.at(i)));
        if (heights.isEmpty()) {
            // All at x 100: the trace has height but no width, so there is no time to average
            // over.
            for (int dy : {-30, 20, -50})
                movePointer(m_pane, QPoint(100, line + dy));
        }
        // While the trace is being drawn the indices are already shown under the prompt;
        // committing replaces that first line with "results".
        QVERIFY(calculation->text().startsWith(QStringLiteral("trace one cycle\nPI: ")));
        host().commitDrawing();

        const auto velocity = [&](double pixels) {
            return measurementString(
                QLineF(0, 0, 0, pixels), float(pixels), true, 4, float(trace->stripHeight()), nullptr);
        };
        QString expected;
        if (direction == 0) {
            // No horizontal run: no velocities, and no index is defined.
            expected = QStringLiteral("results\n") + indices(0, 0, 0)
                + QStringLiteral("\nmin: %1\nmax: %2\nmean: %3").arg(velocity(0), velocity(0), velocity(0));
        } else {
            // Heights 10, 50, 10 and 10 at every 20 pixels: mean
            // (20 x 30 + 20 x 30 + 20 x 10) / 60 in the flow's own direction.
            const double mean = 1400.0 / 60;
            // The indices of the flow in its own direction...
            expected = QStringLiteral("results\n")
                + indices(50 + direction * offset, 10 + direction * offset, mean + direction * offset);
            // ...its velocities with their sign, "max" its peak.
            const double low = direction > 0 ? offset + 10 : offset - 10;
            // "max" is the speed furthest from the line, not the larger signed number. For flow
            // away from the probe and an offset of 0.5, max is -49.5 and min is -9.5.
            const double high = direction > 0 ? offset + 50 : offset - 50;
            expected += QStringLiteral("\nmin: %1\nmax: %2\nmean: %3")
                            .arg(velocity(low), velocity(high), velocity(offset + direction * mean));
        }
        QCOMPARE(calculation->text(), expected);
        if (direction > 0)
            saveScreen(QStringLiteral("calc-indices"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it
// or the program will not link.
QTEST_MAIN(TestCalculations)
#include "tst_calculations.moc"
