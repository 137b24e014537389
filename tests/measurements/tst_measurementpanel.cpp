// Measurements as the vet reads them: the value under each figure made with
// the scale of the image it lies on, read from the control-manager stand-in
// over loopback UDP, and on the models with the side panel the panel's lines,
// one per letter, following the figures as they change and go.
#include "MeasurementsTest.h"

#include "AreaDrawing.h"
#include "DistanceDrawing.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "OemConfig.h"
#include "Qdm_Types.h"
#include "Settings.h"
#include "TextDrawing.h"
#include "VideoPane.h"

#include <QCursor>
#include <QListWidget>
#include <QTest>

namespace {
using S = Cfg_Settings;

QStringList linesOf(const QListWidget *list)
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text();
    return lines;
}
} // namespace

class TestMeasurementPanel : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    VideoPane *m_pane = nullptr;

    VideoPaneDrawing &host() { return m_pane->drawing; }
    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    void setScales(int location, const QByteArray &scale, const QByteArray &adjusted)
    {
        cm().setMetadata(location, S::ULTRASOUND_SCALE, scale);
        cm().setMetadata(location, S::ULTRASOUND_ADJUSTED_SCALE, adjusted);
    }

    // A distance from a to b, painted and committed.
    DistanceDrawing *distance(const QPoint &a, const QPoint &b)
    {
        auto *caliper = beginAt<DistanceDrawing>(m_pane, a);
        movePointer(m_pane, b);
        renderPane();
        host().commitDrawing();
        return caliper;
    }

    // A square of side 100 from corner, traced in steps of 10 pixels until it
    // closes by itself; painted and committed.
    AreaDrawing *square(const QPoint &corner)
    {
        auto *area = beginAt<AreaDrawing>(m_pane, corner);
        const QPoint steps[] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
        QPoint at = corner;
        for (const QPoint &step : steps) {
            for (int i = 0; i < 10; ++i)
                movePointer(m_pane, at += step);
        }
        if (!area->textMode())
            return nullptr;
        renderPane();
        host().commitDrawing();
        renderPane();
        return area;
    }

    // The value the vet reads for a figure: its panel line's value where the
    // model has the panel, else the text of its value box.
    QString valueOf(DistanceDrawing *caliper)
    {
        if (!OemConfig::Instance()->hasLumoSideBar())
            return caliper->distanceString(QLineF(caliper->startPoint(), caliper->endPoint()));
        return panelValue(LumoSideBar::Instance(nullptr)->distanceList(), caliper->letter());
    }
    QString valueOf(AreaDrawing *area)
    {
        if (!OemConfig::Instance()->hasLumoSideBar())
            return area->label()->text();
        return panelValue(LumoSideBar::Instance(nullptr)->areaList(), area->letter());
    }
    static QString panelValue(const QListWidget *list, const QString &letter)
    {
        const QString prefix = letter + QLatin1Char(' ');
        for (const QString &line : linesOf(list)) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_pane = showPane();
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
        QVERIFY(m_unit.pushValue(S::DISTANCE_UNITS, "mm"));
    }

    void init()
    {
        for (int location = 0; location < 3; ++location)
            setScales(location, "100000", "0");
    }

    void cleanup()
    {
        host().clearAllDrawings();
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_WHOLE);
    }

    // In the dual view each half shows its own image with its own scale: 10
    // pixels to the millimetre on the left, 5 on the right (its adjusted
    // scale), 20 over the whole pane.
    void figuresReadTheScaleOfTheHalfTheyAreOn()
    {
        setScales(0, "100000", "0");
        setScales(1, "100000", "200000");
        setScales(2, "50000", "0");
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_LEFT);
        const int middle = m_pane->width() / 2;

        DistanceDrawing *right = distance(QPoint(middle + 40, 100), QPoint(middle + 166, 100));
        QCOMPARE(right->side(), int(Drawing::RightHalf));
        QCOMPARE(valueOf(right), QStringLiteral("25.2mm"));

        AreaDrawing *left = square(QPoint(40, 200));
        QVERIFY(left);
        QCOMPARE(left->side(), int(Drawing::LeftHalf));
        QCOMPARE(valueOf(left), QStringLiteral("100.0mm^2"));
    }

    void uncalibratedImageShowsPixels()
    {
        setScales(2, "0", "0");
        QCOMPARE(valueOf(distance(QPoint(60, 60), QPoint(183, 60))), QStringLiteral("123pixels"));
    }

    // The panel: the box shows the letter, the panel the letter and the value.
    void panelListsADistanceByItsLetterAndFollowsItsMoves()
    {
        if (!OemConfig::Instance()->hasLumoSideBar())
            QSKIP("no measurement panel on this model");
        LumoSideBar *panel = LumoSideBar::Instance(nullptr);
        DistanceDrawing *a = distance(QPoint(60, 60), QPoint(183, 60));
        QCOMPARE(a->letter(), QStringLiteral("A"));
        QCOMPARE(linesOf(panel->distanceList()), QStringList{QStringLiteral("A 12.3mm")});

        DistanceDrawing *b = distance(QPoint(60, 120), QPoint(110, 120));
        QCOMPARE(b->letter(), QStringLiteral("B"));
        const QPoint moved(243, 60);
        a->drawingChanged(&moved);
        renderPane();
        QCOMPARE(linesOf(panel->distanceList()), (QStringList{QStringLiteral("A 18.3mm"), QStringLiteral("B 5.0mm")}));
    }

    void anAreaReportedTwiceGivesTwoLines()
    {
        if (!OemConfig::Instance()->hasLumoSideBar())
            QSKIP("no measurement panel on this model");
        AreaDrawing *area = square(QPoint(40, 200));
        QVERIFY(area);
        QCOMPARE(linesOf(LumoSideBar::Instance(nullptr)->areaList()), QStringList{QStringLiteral("A 100.0mm^2")});
        area->commitDrawing();
        QCOMPARE(linesOf(LumoSideBar::Instance(nullptr)->areaList()),
            (QStringList{QStringLiteral("A 100.0mm^2"), QStringLiteral("A 100.0mm^2")}));
    }

    // The user list also holds annotations: the deleted caliper's own line
    // and letter go, whatever page the panel shows.
    void deletingADistanceRemovesItsOwnLineAndFreesItsLetter_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("distance page") << int(LumoSideBar::DistancePage);
        QTest::newRow("area page") << int(LumoSideBar::AreaPage);
    }
    void deletingADistanceRemovesItsOwnLineAndFreesItsLetter()
    {
        if (!OemConfig::Instance()->hasLumoSideBar())
            QSKIP("no measurement panel on this model");
        QFETCH(int, page);
        LumoSideBar *panel = LumoSideBar::Instance(nullptr);
        auto *note = beginAt<TextDrawing>(m_pane, QPoint(300, 300));
        note->setText(QStringLiteral("LEFT OVARY"));
        host().commitDrawing();
        distance(QPoint(60, 60), QPoint(183, 60));
        DistanceDrawing *b = distance(QPoint(60, 120), QPoint(110, 120));
        QCOMPARE(host().userDrawings().size(), 3);
        panel->changeStackedIndex(page);

        QVERIFY(host().selectDrawing(b));
        host().clearSelectedDrawing();
        QCOMPARE(linesOf(panel->distanceList()), QStringList{QStringLiteral("A 12.3mm")});
        QVERIFY(LabelMap::Instance()->isFree(QStringLiteral("B")));
        QVERIFY(!LabelMap::Instance()->isFree(QStringLiteral("A")));
        QCOMPARE(distance(QPoint(60, 180), QPoint(160, 180))->letter(), QStringLiteral("B"));
        QCOMPARE(linesOf(panel->distanceList()), (QStringList{QStringLiteral("A 12.3mm"), QStringLiteral("B 10.0mm")}));
    }
};

QTEST_MAIN(TestMeasurementPanel)
#include "tst_measurementpanel.moc"
