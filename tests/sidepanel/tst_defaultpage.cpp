// The page the measurement panel falls back to is chosen by the quick-measure
// choice the panel found when it was first built; a later change of the
// choice does not move it. The panel is built once per process, so this runs
// once per choice (QUICK_MEASURE_AT_START, DEFAULT_PAGE).

#include "FrontEndTest.h"

#include "LumoSideBar.h"
#include "Settings.h"

#include <QStackedWidget>
#include <QTest>

class TestDefaultPage : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    LumoSideBar *m_panel = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(m_unit.pushValue(Cfg_Settings::QUICK_MEASURE, QUICK_MEASURE_AT_START));
        m_panel = LumoSideBar::Instance(nullptr);
    }

    void builtHiddenOnTheDefaultPage()
    {
        QVERIFY(m_panel->pages()->isHidden());
        QCOMPARE(m_panel->pages()->currentIndex(), int(DEFAULT_PAGE));
    }

    void clearingAllReturnsToTheDefaultPage_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<QByteArray>("laterChoice");
        QTest::newRow("distance, choice now Dist") << int(LumoSideBar::DistancePage) << QByteArray("Dist");
        QTest::newRow("area, choice now Dist") << int(LumoSideBar::AreaPage) << QByteArray("Dist");
        QTest::newRow("teichholz, choice now Area") << int(LumoSideBar::TeichholzPage) << QByteArray("Area");
        QTest::newRow("percent change, choice now Off") << int(LumoSideBar::PercentChangePage) << QByteArray("Off");
        QTest::newRow("lesion, choice now Dist") << int(LumoSideBar::LesionPage) << QByteArray("Dist");
    }

    void clearingAllReturnsToTheDefaultPage()
    {
        QFETCH(int, shown);
        QFETCH(QByteArray, laterChoice);
        QVERIFY(m_unit.pushValue(Cfg_Settings::QUICK_MEASURE, laterChoice));
        m_panel->changeStackedIndex(shown);
        QCOMPARE(m_panel->pages()->currentIndex(), shown);
        m_panel->clearAllMeasurements();
        QCOMPARE(m_panel->pages()->currentIndex(), int(DEFAULT_PAGE));
        QVERIFY(m_panel->pages()->isHidden());
    }
};

QTEST_MAIN(TestDefaultPage)
#include "tst_defaultpage.moc"
