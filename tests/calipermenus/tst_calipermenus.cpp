// The caliper menu and the two menus it opens: their keys by scan and view
// mode, what the select key draws in each drawing mode, the arrows, the
// calculation choices and the drawing modes they set, the control manager's
// DRAWING_ACTIVE flag, and what closing the caliper menu clears.
#include "CaliperMenusTest.h"

#include "AreaDrawing.h"
#include "CalcDrawing.h"
#include "CaliperCalcsMenu.h"
#include "CaliperEditMenu.h"
#include "CaliperMenu.h"
#include "CaliperTableDialog.h"
#include "DistanceDrawing.h"
#include "KeyContainer.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "OemConfig.h"
#include "Settings.h"
#include "Tables.h"
#include "TextDrawing.h"
#include "VeltrinApplication.h"
#include "WaveDrawing.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>

using namespace calipermenus;

namespace {
using S = Cfg_Settings;

// Takes a point in pane coordinates, moves the real cursor there and hands the drawing layer the
// matching move event itself. Code that reads QCursor::pos() and code that waits for mouse moves
// then agree at once, without a turn of the event loop.
void movePointerTo(VideoPane *pane, const QPoint &point)
{
    QCursor::setPos(pane->mapToGlobal(point));
    QMouseEvent move(QEvent::MouseMove, QPointF(point), pane->mapToGlobal(QPointF(point)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    pane->drawing.mouseMoveEvent(&move);
}

// The keys in the order they are added, not by slot; placed() works out the slots for one or two
// rows. The key of the last slot is left out here because the data rows give it separately.
const QStringList kCaliperKeys = {"Dist", "Area", "Table", "Calcs", "Edit", "Swap"};
const QStringList kEditKeys = {"Font +", "Font -", "Clear", "Clear All"};
} // namespace

// Drives the real menus on a screen built once in initTestCase(). A test pushes its settings over
// the defaults from init(), opens the caliper menu, and then acts through click() and keyToTop(),
// the way the unit's keys arrive. Results are read from the menu on top, the drawings on the pane
// and the values written to the control manager. cleanup() closes the menus and clears the shared
// state, so the tests do not depend on their order.
class TestCaliperMenus : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    QWidget *m_screen = nullptr;
    VideoPane *m_pane = nullptr;
    // Whether this model has the side panel. Checks on its pages or letters are made only when it
    // is set.
    bool m_lumo = false;

    VideoPaneDrawing &host() { return m_pane->drawing; }

    // Gives null when the install is refused, as happens while another caliper menu is open.
    // Settings a test wants the menu to open with must be pushed before this call.
    CaliperMenu *openCaliper()
    {
        auto *menu = new CaliperMenu;
        if (!menu->Install(-1, false))
            return nullptr;
        return menu;
    }

    // The deferred deletes are run before returning, so whatever the menu does when it is
    // destroyed has happened by the next line. Calling it with no menu open does no harm, as when
    // cleanup() follows a test that has already closed everything.
    void closeAll()
    {
        ButtonBar::Instance()->DeleteHandlers<CaliperMenu>(true);
        drainDeletes();
    }

    // Needs the caliper menu on top, since Calcs is one of its keys. Null means that a key was not
    // offered, for instance "Teichholz" in plain B, or that there is no overlay on the pane.
    CalcDrawing *chooseCalculation(const QString &key)
    {
        if (!click(QStringLiteral("Calcs")) || !click(key))
            return nullptr;
        return host().findDrawing<CalcDrawing>();
    }

private Q_SLOTS:
    // The main window and the pane are single instances shared by all the tests, so whatever a
    // test changes on them has to be put back by init() or cleanup().
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_lumo = OemConfig::Instance()->hasLumoSideBar();
        m_screen = showCaliperScreen();
        m_pane = VideoPane::Instance();
    }

    // Sets the defaults the tests rely on: single B, no quick measurement and no stored table. A
    // test that pushes nothing else opens the menu with no drawing mode.
    void init()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
        QVERIFY(m_unit.pushValue(S::VIEW_MODE, "0"));
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, "Off"));
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, ""));
        QVERIFY(m_unit.pushValue(S::SPECIES_TABLE_NAME, "None"));
        QVERIFY(m_unit.pushValue(S::TABLE_NAME, "None"));
        // Pushing "None" as the table name does not drop a table that is already active, so the
        // static pointer has to be cleared by hand.
        Tables::s_activeTable = nullptr;
        movePointerTo(m_pane, QPoint(200, 200));
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        // Comes after the pushes so that writtenValues() lists only what the test itself causes;
        // some tests compare that whole list.
        m_unit.clearReceived();
    }

    // Runs after a failed test too. A menu left open would make the next openCaliper() fail, and
    // letters left taken would block new measurements on the models that use them.
    void cleanup()
    {
        closeAll();
        host().clearAllDrawings();
        LabelMap::Instance()->resetMap();
    }

    // Keys.

    void keysByMenuAndMode_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QByteArray>("scanMode");
        QTest::addColumn<int>("viewMode");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("last");

        // Three scan modes, two views and two menus give twelve rows with the same keys per menu:
        // neither of these two menus may change with the mode.
        for (const char *mode : {"B", "B+M", "PW"}) {
            for (int view : {0, 1}) {
                const QByteArray name = QByteArray(mode) + (view ? " dual" : " single");
                QTest::newRow(("caliper, " + name).constData())
                    << QStringLiteral("caliper") << QByteArray(mode) << view << kCaliperKeys << QStringLiteral("Back");
                QTest::newRow(("edit, " + name).constData())
                    << QStringLiteral("edit") << QByteArray(mode) << view << kEditKeys << QStringLiteral("Back");
            }
        }
        const QString calcs = QStringLiteral("calcs");
        const QString none = QStringLiteral("None");
        // The last slot of this menu holds the choice "None" where the others have "Back". The
        // dual view adds the two comparisons in B and PW, but not in B+M, whose two rows are
        // alike.
        QTest::newRow("calcs, B single") << calcs << QByteArray("B") << 0 << QStringList{"LA/LO", "% lesion"} << none;
        QTest::newRow("calcs, B dual") << calcs << QByteArray("B") << 1
                                       << QStringList{"LA/LO", "% lesion", "% change", "% difference"} << none;
        QTest::newRow("calcs, B+M single")
            << calcs << QByteArray("B+M") << 0 << QStringList{"LA/LO", "Teichholz"} << none;
        QTest::newRow("calcs, B+M dual") << calcs << QByteArray("B+M") << 1 << QStringList{"LA/LO", "Teichholz"}
                                         << none;
        QTest::newRow("calcs, PW single") << calcs << QByteArray("PW") << 0 << QStringList{"LA/LO", "PI RI SD"} << none;
        QTest::newRow("calcs, PW dual") << calcs << QByteArray("PW") << 1
                                        << QStringList{"LA/LO", "PI RI SD", "% change", "% difference"} << none;
    }

    void keysByMenuAndMode()
    {
        QFETCH(QString, menu);
        QFETCH(QByteArray, scanMode);
        QFETCH(int, viewMode);
        QFETCH(QStringList, keys);
        QFETCH(QString, last);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, scanMode));
        QVERIFY(m_unit.pushValue(S::VIEW_MODE, QByteArray::number(viewMode)));
        QVERIFY(openCaliper());
        if (menu != QLatin1String("caliper"))
            QVERIFY(click(menu == QLatin1String("edit") ? QStringLiteral("Edit") : QStringLiteral("Calcs")));
        // The comparison covers every slot, so unused ones must have empty names. With two rows of
        // four, for example, Dist belongs in slot 0, Area in 4, Table in 1 and Calcs in 5.
        QCOMPARE(keyNames(), placed(keys, last));
        // The edit menu looks the same in all modes, so one picture of it is enough; the other two
        // menus are saved for each row. B+M dual of the calculations becomes
        // "calcsmenu-BplusM-dual".
        if (menu != QLatin1String("edit") || (scanMode == "B" && viewMode == 0)) {
            const QString mode = QString::fromLatin1(scanMode).replace(QLatin1Char('+'), QStringLiteral("plus"));
            saveScreen(m_screen, QStringLiteral("%1menu-%2%3").arg(menu, mode, viewMode ? "-dual" : ""));
        }
    }

    // Opening and closing.

    void quickMeasureChoosesTheFirstMode_data()
    {
        QTest::addColumn<QByteArray>("quick");
        QTest::addColumn<int>("mode");
        // This row and the next differ from the key names in case, which must not matter.
        QTest::newRow("dist") << QByteArray("dist") << int(CaliperMenu::Distance);
        QTest::newRow("AREA") << QByteArray("AREA") << int(CaliperMenu::Area);
        QTest::newRow("Off") << QByteArray("Off") << int(CaliperMenu::NoDrawing);
        // Area stands first in the text and distance still wins, so the position of the words does
        // not decide.
        QTest::newRow("both named: distance") << QByteArray("Area Dist") << int(CaliperMenu::Distance);
    }

    void quickMeasureChoosesTheFirstMode()
    {
        QFETCH(QByteArray, quick);
        QFETCH(int, mode);
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, quick));
        CaliperMenu *menu = openCaliper();
        QVERIFY(menu);
        QCOMPARE(int(menu->drawingMode()), mode);
        // The underline marks the key of the current mode; with quick measurement off neither key
        // may have it.
        QCOMPARE(menu->getButtonStyle(slotOf("Dist")).underline(), mode == CaliperMenu::Distance);
        QCOMPARE(menu->getButtonStyle(slotOf("Area")).underline(), mode == CaliperMenu::Area);

        // The select key begins what the mode draws, and nothing in mode 0.
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        // The press above counts as handled even in the mode that draws nothing, so its return
        // value does not tell whether a drawing began. These checks do.
        QCOMPARE(bool(host().findDrawing<DistanceDrawing>()), mode == CaliperMenu::Distance);
        QCOMPARE(bool(host().findDrawing<AreaDrawing>()), mode == CaliperMenu::Area);
        QCOMPARE(host().drawingInProgress(), mode != CaliperMenu::NoDrawing);
    }

    void drawingActiveGoesStraightToTheControlManager()
    {
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, "Dist"));
        QVERIFY(openCaliper());
        // The whole list is compared, so opening must write the flag exactly once.
        QCOMPARE(m_unit.writtenValues(S::DRAWING_ACTIVE), QList<QByteArray>{"1"});
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        // A QPointer turns null when its drawing is deleted, which lets the test ask after closing
        // without touching a dead object.
        QPointer<DistanceDrawing> distance = host().findDrawing<DistanceDrawing>();
        QVERIFY(distance);
        closeAll();
        QCOMPARE(m_unit.writtenValues(S::DRAWING_ACTIVE), (QList<QByteArray>{"1", "0"}));
        QVERIFY(!distance);
        QVERIFY(host().userDrawings().isEmpty());
        if (m_lumo) {
            // Closing also hides the side panel's pages and goes back to the first one, so the
            // next opening starts from a known page.
            QVERIFY(LumoSideBar::Instance(nullptr)->pages()->isHidden());
            QCOMPARE(LumoSideBar::Instance(nullptr)->pages()->currentIndex(), 0);
        }
    }

    void aRefusedSecondMenuLeavesTheOpenOneAlone()
    {
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, "Dist"));
        CaliperMenu *open = openCaliper();
        QVERIFY(open);
        // The first select begins a distance and the second commits it. The image then holds
        // something that a wrong clearing would remove.
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QPointer<DistanceDrawing> distance = host().findDrawing<DistanceDrawing>();
        QVERIFY(distance);

        QVERIFY(!openCaliper());
        // The refused menu has to be really gone before the checks; without this they could pass
        // merely because its destruction was still waiting.
        drainDeletes();
        // The refused one still told the control manager, but its going
        // neither cleared the image nor ended the drawing.
        QCOMPARE(m_unit.writtenValues(S::DRAWING_ACTIVE), (QList<QByteArray>{"1", "1"}));
        QVERIFY(distance);
        QCOMPARE(top(), open);
        if (m_lumo)
            QVERIFY(!LumoSideBar::Instance(nullptr)->pages()->isHidden());
    }

    void openingMakesTheStoredTableActive_data()
    {
        QTest::addColumn<QByteArray>("patientSpecies");
        QTest::addColumn<QByteArray>("tableName");
        QTest::addColumn<int>("activeId");
        // The patient's Sheep must win over Bovine, which the test stores as the table species in
        // each row.
        QTest::newRow("patient's species") << QByteArray("Sheep") << QByteArray("BoorlaXMerino (TD)") << 28;
        QTest::newRow("table species when the patient has none")
            << QByteArray("") << QByteArray("Gestation (AMN)") << 1;
        // 17 is the table the test makes active beforehand, so these two rows expect no change.
        QTest::newRow("None leaves it") << QByteArray("Bovine") << QByteArray("None") << 17;
        QTest::newRow("empty leaves it") << QByteArray("Bovine") << QByteArray("") << 17;
    }

    void openingMakesTheStoredTableActive()
    {
        QFETCH(QByteArray, patientSpecies);
        QFETCH(QByteArray, tableName);
        QFETCH(int, activeId);
        QVERIFY(m_unit.pushValue(S::SPECIES_TABLE_NAME, "Bovine"));
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, patientSpecies));
        QVERIFY(m_unit.pushValue(S::TABLE_NAME, tableName));
        // Starts from a table that none of the rows name. An unchanged id then proves that opening
        // left it alone, and a different one that opening chose it.
        Tables::setActiveTable(QStringLiteral("Fallow Deer"), QStringLiteral("Fetal Age (Chest Dia)"));
        QVERIFY(openCaliper());
        QVERIFY(Tables::s_activeTable);
        QCOMPARE(Tables::s_activeTable->id, activeId);
    }

    void distAndAreaShowTheirSidePanelPages()
    {
        if (!m_lumo)
            QSKIP("only the side panel's models have the pages");
        QStackedWidget *pages = LumoSideBar::Instance(nullptr)->pages();
        // Holds only because closing the menu in an earlier test hides the pages again.
        QVERIFY(pages->isHidden());
        QVERIFY(openCaliper());
        QVERIFY(!pages->isHidden());
        QVERIFY(click(QStringLiteral("Area")));
        QCOMPARE(pages->currentIndex(), int(LumoSideBar::AreaPage));
        QVERIFY(click(QStringLiteral("Dist")));
        QCOMPARE(pages->currentIndex(), int(LumoSideBar::DistancePage));
    }

    // The select key and the arrows.

    void arrowsMoveThePointerOneMoreRightAndDown_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("step");
        QTest::addColumn<QPoint>("moved");
        // Left and up move by the step itself, right and down by one more: a step of 4 gives 4
        // pixels up but 5 down.
        QTest::newRow("left 1") << int(Qt::Key_Left) << 1 << QPoint(-1, 0);
        QTest::newRow("right 1") << int(Qt::Key_Right) << 1 << QPoint(2, 0);
        QTest::newRow("up 4") << int(Qt::Key_Up) << 4 << QPoint(0, -4);
        QTest::newRow("down 4") << int(Qt::Key_Down) << 4 << QPoint(0, 5);
    }

    void arrowsMoveThePointerOneMoreRightAndDown()
    {
        QFETCH(int, key);
        QFETCH(int, step);
        QFETCH(QPoint, moved);
        QVERIFY(openCaliper());
        const QPoint start = QCursor::pos();
        // Nothing in progress: the arrows are not the menu's.
        QVERIFY(!keyToTop(key, step));
        // A false return leaves the key to others, so the pointer must not have moved either.
        QCOMPARE(QCursor::pos(), start);
        QVERIFY(click(QStringLiteral("Dist")));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(keyToTop(key, step));
        QCOMPARE(QCursor::pos(), start + moved);
        // Even with a drawing in progress only some keys belong to the menu; Page Up is passed on.
        QVERIFY(!keyToTop(Qt::Key_PageUp));
    }

    void areaSelectGoesFromTracingToLabelToCommitted()
    {
        QVERIFY(openCaliper());
        QVERIFY(click(QStringLiteral("Area")));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        auto *area = host().findDrawing<AreaDrawing>();
        QVERIFY(area);
        // With the start at (200, 200) from init() these points form a four-cornered outline of
        // 4000 square pixels, so the second select closes a trace that has a real area.
        for (const QPoint &p : {QPoint(260, 200), QPoint(260, 280), QPoint(220, 280)})
            movePointerTo(m_pane, p);
        QVERIFY(!area->textMode());
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(area->textMode());
        // Typing the label still counts as drawing; only the third select commits the area and
        // unselects it.
        QVERIFY(host().drawingInProgress());
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(!host().drawingInProgress());
        QVERIFY(!area->selected());
    }

    void aNewTraceRemovesTheOld()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        QVERIFY(openCaliper());
        QVERIFY(chooseCalculation(QStringLiteral("PI RI SD")));
        // Choosing PI RI SD has already set the trace mode, so no mode key needs pressing before
        // the select below.
        QCOMPARE(int(static_cast<CaliperMenu *>(top())->drawingMode()), int(CaliperMenu::Trace));
        // Half the pane's height, so 40 more lands in the lower half: a height of 480 gives 239
        // and then 279. From here on this number hides the helper top(), which is why the menu on
        // top is read before it.
        const int top = (m_pane->height() - 1) / 2;
        movePointerTo(m_pane, QPoint(100, top + 40));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QPointer<WaveDrawing> first = host().findDrawing<WaveDrawing>();
        QVERIFY(first);
        // Ends the first trace but keeps it on the image. Only the third select, which begins
        // another, may remove it.
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(first);
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        // keyToTop() does not run deferred deletes, so the old trace must already be gone when the
        // key press returns.
        QVERIFY(!first);
        QCOMPARE(host().findDrawings<WaveDrawing>().size(), 1);
        QVERIFY(host().drawingInProgress());
    }

    void furtherMenusCommitTheDrawingInProgress_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Table") << QStringLiteral("Table");
        QTest::newRow("Calcs") << QStringLiteral("Calcs");
        QTest::newRow("Edit") << QStringLiteral("Edit");
    }

    void furtherMenusCommitTheDrawingInProgress()
    {
        QFETCH(QString, key);
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, "Dist"));
        CaliperMenu *caliper = openCaliper();
        QVERIFY(caliper);
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        // Moves the free end while the distance is still in progress. The same point is expected
        // after the further menu opens, which shows that the drawing was committed where it stood.
        movePointerTo(m_pane, QPoint(260, 240));
        QPointer<DistanceDrawing> distance = host().findDrawing<DistanceDrawing>();
        QVERIFY(distance && distance->selected());
        QVERIFY(click(key));
        QVERIFY(top() != caliper);
        // click() has run the deferred deletes by now, so a distance that was cancelled instead of
        // committed would show up here as null.
        QVERIFY(distance);
        QCOMPARE(distance->endPoint(), QPoint(260, 240));
        // The edit menu selects the newest drawing for editing; the others
        // leave it committed and unselected.
        QCOMPARE(distance->selected(), key == QLatin1String("Edit"));
        QVERIFY(key == QLatin1String("Edit") || !host().drawingInProgress());
    }

    void swapMovesThePointerToTheOtherEnd()
    {
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, "Dist"));
        QVERIFY(openCaliper());
        movePointerTo(m_pane, QPoint(120, 140));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        movePointerTo(m_pane, QPoint(300, 200));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        auto *distance = host().findDrawing<DistanceDrawing>();
        // The distance ran from (120, 140) to (300, 200) and the second select has committed it,
        // so Swap must also work on a finished drawing. The pointer goes to the new end point,
        // which is the old start.
        QVERIFY(click(QStringLiteral("Swap")));
        QCOMPARE(distance->startPoint(), QPoint(300, 200));
        QCOMPARE(distance->endPoint(), QPoint(120, 140));
        QCOMPARE(m_pane->mapFromGlobal(QCursor::pos()), QPoint(120, 140));
    }

    // Calculations and drawing modes.

    void calculationChoiceSetsKindModeAndPage_data()
    {
        QTest::addColumn<QByteArray>("scanMode");
        QTest::addColumn<int>("viewMode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("drawingMode");
        QTest::addColumn<int>("page");
        // Marks what a choice leaves alone: the drawing mode the menu opened with, or the page
        // shown before the choice.
        const int keep = -1;
        QTest::newRow("LA/LO") << QByteArray("B") << 0 << "LA/LO" << int(CalcDrawing::LaAo)
                               << int(CaliperMenu::Distance) << 3;
        // The one calculation here that changes the page but not the drawing mode, so the user
        // still has to have distance chosen.
        QTest::newRow("Teichholz") << QByteArray("B+M") << 0 << "Teichholz" << int(CalcDrawing::Teichholz) << keep << 2;
        QTest::newRow("% lesion") << QByteArray("B") << 0 << "% lesion" << int(CalcDrawing::LesionPercentage)
                                  << int(CaliperMenu::Area) << 4;
        QTest::newRow("% change") << QByteArray("B") << 1 << "% change" << int(CalcDrawing::PercentChange)
                                  << int(CaliperMenu::Area) << 6;
        QTest::newRow("% difference") << QByteArray("B") << 1 << "% difference" << int(CalcDrawing::PercentDifference)
                                      << int(CaliperMenu::Area) << 5;
        QTest::newRow("PI RI SD") << QByteArray("PW") << 0 << "PI RI SD" << int(CalcDrawing::DopplerIndices)
                                  << int(CaliperMenu::Trace) << keep;
        QTest::newRow("None") << QByteArray("B") << 0 << "None" << int(CalcDrawing::None) << keep << keep;
    }

    void calculationChoiceSetsKindModeAndPage()
    {
        QFETCH(QByteArray, scanMode);
        QFETCH(int, viewMode);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(int, drawingMode);
        QFETCH(int, page);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, scanMode));
        QVERIFY(m_unit.pushValue(S::VIEW_MODE, QByteArray::number(viewMode)));
        // A stored table is active once the menu opens. Without one the later checks could not
        // tell a table that was put aside from one that never was, and "None" would have nothing
        // to bring back.
        QVERIFY(m_unit.pushValue(S::SPECIES_TABLE_NAME, "Bovine"));
        QVERIFY(m_unit.pushValue(S::TABLE_NAME, "Gestation (AMN)"));
        CaliperMenu *caliper = openCaliper();
        QVERIFY(caliper);
        QVERIFY(Tables::s_activeTable);
        // Read before Calcs is pressed, because it is the page expected wherever the choice should
        // not change it.
        const int pageBefore = m_lumo ? LumoSideBar::Instance(nullptr)->pages()->currentIndex() : -1;

        QVERIFY(click(QStringLiteral("Calcs")));
        // While a calculation is chosen no table is active.
        QCOMPARE(Tables::s_activeTable, nullptr);
        QVERIFY(click(key));
        // A choice that is accepted closes the calculation menu, which brings the same caliper
        // menu back to the top.
        QCOMPARE(top(), caliper);
        CalcDrawing *calc = host().findDrawing<CalcDrawing>();
        QVERIFY(calc);
        QCOMPARE(int(calc->mode()), kind);
        // Where the mode is kept it must be NoDrawing, since init() turns quick measurement off.
        QCOMPARE(int(caliper->drawingMode()), drawingMode == -1 ? int(CaliperMenu::NoDrawing) : drawingMode);
        if (m_lumo)
            QCOMPARE(LumoSideBar::Instance(nullptr)->pages()->currentIndex(), page == -1 ? pageBefore : page);
        // Only "None" brings the stored table back.
        QCOMPARE(Tables::s_activeTable != nullptr, key == QLatin1String("None"));

        // A second choice reuses the overlay.
        QVERIFY(chooseCalculation(QStringLiteral("None")));
        QCOMPARE(host().findDrawings<CalcDrawing>().size(), 1);
    }

    void switchingModeCancelsOnlyACalculationOfTheOtherKind_data()
    {
        QTest::addColumn<QByteArray>("scanMode");
        QTest::addColumn<QString>("calculation");
        QTest::addColumn<QString>("modeKey");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("Dist during % lesion") << QByteArray("B") << "% lesion"
                                              << "Dist" << true;
        QTest::newRow("Area during % lesion") << QByteArray("B") << "% lesion"
                                              << "Area" << false;
        // In this row and the LA/LO one a distance is in progress, yet Area cancels neither. Among
        // these rows only Dist cancels, and only calculations that use areas or traces.
        QTest::newRow("Area during Teichholz") << QByteArray("B+M") << "Teichholz"
                                               << "Area" << false;
        QTest::newRow("Area during LA/LO") << QByteArray("B") << "LA/LO"
                                           << "Area" << false;
        QTest::newRow("Dist during PI RI SD") << QByteArray("PW") << "PI RI SD"
                                              << "Dist" << true;
    }

    void switchingModeCancelsOnlyACalculationOfTheOtherKind()
    {
        QFETCH(QByteArray, scanMode);
        QFETCH(QString, calculation);
        QFETCH(QString, modeKey);
        QFETCH(bool, cancelled);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, scanMode));
        // Teichholz sets no drawing mode of its own, so without this the select key below would
        // begin nothing in that row.
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, "Dist"));
        QVERIFY(openCaliper());
        CalcDrawing *calc = chooseCalculation(calculation);
        QVERIFY(calc);
        const CalcDrawing::CalcMode kind = calc->mode();
        QVERIFY(kind != CalcDrawing::None);
        // A drawing of the calculation's own kind is under way.
        movePointerTo(m_pane, QPoint(150, scanMode == "PW" ? (m_pane->height() - 1) / 2 + 40 : 150));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(host().drawingInProgress());
        const QPointer<Drawing> inProgress = host().selectedDrawing();

        QVERIFY(click(modeKey));
        // Cancelling sets the kind back to None but keeps the overlay itself, so calc may still be
        // read here. The unfinished drawing, in contrast, is deleted.
        QCOMPARE(calc->mode(), cancelled ? CalcDrawing::None : kind);
        QCOMPARE(inProgress.isNull(), cancelled);
        QCOMPARE(host().drawingInProgress(), !cancelled);
    }

    void teichholzChainsDistancesWithAPauseAfterTheThird()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B+M"));
        QVERIFY(openCaliper());
        CalcDrawing *calc = chooseCalculation(QStringLiteral("Teichholz"));
        QVERIFY(calc);
        if (!calc->needAnotherDistanceDrawing())
            QSKIP("the calculation overlay of this tree does not collect distances yet");
        // Needed because choosing Teichholz leaves the menu without a drawing mode.
        QVERIFY(click(QStringLiteral("Dist")));
        QVERIFY(keyToTop(KeyContainer::Key_Select)); // the first begins
        // Each select commits one; whether the next begins at once.
        const QList<bool> next = {true, true, false, true, true, false};
        for (int i = 0; i < next.size(); ++i) {
            movePointerTo(m_pane, QPoint(100 + 20 * i, 200));
            QVERIFY(keyToTop(KeyContainer::Key_Select));
            // A distance begun automatically is counted as well. The six rounds therefore expect
            // 2, 3, 3, 5, 6 and 6 distances: after the third nothing follows by itself, and the
            // fourth exists only through the extra select below.
            QCOMPARE(host().findDrawings<DistanceDrawing>().size(), i + 1 + (next.at(i) ? 1 : 0));
            QCOMPARE(host().drawingInProgress(), next.at(i));
            // The second condition keeps the last round from beginning a seventh distance.
            if (!next.at(i) && i + 1 < next.size())
                QVERIFY(keyToTop(KeyContainer::Key_Select)); // the user begins the fourth
        }
    }

    // The edit menu.

    void clearStaysDisabledWhileOpenedOverACalculation_data()
    {
        QTest::addColumn<bool>("withCalculation");
        QTest::newRow("no calculation") << false;
        QTest::newRow("calculation overlay") << true;
    }

    void clearStaysDisabledWhileOpenedOverACalculation()
    {
        QFETCH(bool, withCalculation);
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, "Dist"));
        QVERIFY(openCaliper());
        // Even the choice "None" leaves an overlay on the pane, and its presence is enough to
        // disable Clear.
        if (withCalculation)
            QVERIFY(chooseCalculation(QStringLiteral("None")));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(click(QStringLiteral("Edit")));
        QVERIFY(dynamic_cast<CaliperEditMenu *>(top()));
        // The slot stays valid below because the edit menu remains on top after Clear All.
        const int clear = slotOf(QStringLiteral("Clear"));
        QCOMPARE(top()->isButtonEnabled(clear), !withCalculation);
        QVERIFY(click(QStringLiteral("Clear All")));
        QVERIFY(host().userDrawings().isEmpty());
        // Clear All must not alter the state of Clear: it stays enabled with nothing left to
        // clear, and stays disabled if it was so at opening.
        QCOMPARE(top()->isButtonEnabled(clear), !withCalculation);
    }

    void editArrowsWalkTheSelection()
    {
        QVERIFY(m_unit.pushValue(S::QUICK_MEASURE, "Dist"));
        QVERIFY(openCaliper());
        // Each round begins a distance and commits it, 40 pixels below the one before, which gives
        // three drawings to walk through.
        for (int i = 0; i < 3; ++i) {
            movePointerTo(m_pane, QPoint(100, 100 + 40 * i));
            QVERIFY(keyToTop(KeyContainer::Key_Select));
            movePointerTo(m_pane, QPoint(200, 100 + 40 * i));
            QVERIFY(keyToTop(KeyContainer::Key_Select));
        }
        // Oldest first. The pointers are kept so that the selection can be checked by position.
        const QList<Drawing *> drawings = host().userDrawings();
        QVERIFY(click(QStringLiteral("Edit")));
        QCOMPARE(host().selectedDrawing(), drawings.last());
        // The walk wraps at both ends: from the third drawing right goes to the first, the next
        // left returns to the third, and another left reaches the second.
        QVERIFY(keyToTop(Qt::Key_Right));
        QCOMPARE(host().selectedDrawing(), drawings.first());
        QVERIFY(keyToTop(Qt::Key_Left));
        QVERIFY(keyToTop(Qt::Key_Left));
        QCOMPARE(host().selectedDrawing(), drawings.at(1));
        saveScreen(m_screen, QStringLiteral("editmenu-selected"));
        QVERIFY(click(QStringLiteral("Clear")));
        QCOMPARE(host().userDrawings().size(), 2);
        // Only the address is compared, so it does not matter that the cleared drawing may no
        // longer exist.
        QVERIFY(!host().userDrawings().contains(drawings.at(1)));
        QVERIFY(keyToTop(KeyContainer::Key_Select));
        QVERIFY(!keyToTop(Qt::Key_Up));
        QVERIFY(click(QStringLiteral("Back")));
        QVERIFY(dynamic_cast<CaliperMenu *>(top()));
        // Going back must also drop the selection, or the caliper menu would start with a drawing
        // still under edit.
        QCOMPARE(host().selectedDrawing(), nullptr);
    }

    // Letters of the side panel.

    void noNewMeasurementWithoutAFreeLetter_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("distance") << QStringLiteral("Dist");
        QTest::newRow("area") << QStringLiteral("Area");
        QTest::newRow("calculation") << QStringLiteral("% lesion");
    }

    void noNewMeasurementWithoutAFreeLetter()
    {
        if (!m_lumo)
            QSKIP("only the side panel's models letter their measurements");
        QFETCH(QString, what);
        QVERIFY(openCaliper());
        LabelMap *letters = LabelMap::Instance();
        // Takes the letters in turn from "A" on until the map has no free key.
        for (int i = 0; i < LabelMap::KeyCount; ++i)
            letters->setValueAt(QString(QChar(u'A' + i)), QStringLiteral("taken"));
        QVERIFY(!letters->hasFreeKey());
        // Forgets any earlier sound, so that the error found below comes from the refusal.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        if (what == QLatin1String("% lesion")) {
            QVERIFY(click(QStringLiteral("Calcs")));
            // click() tells only that the key exists, so it is true for a refused choice as well;
            // the menu still on top shows the refusal.
            QVERIFY(click(what));
            // Refused: the menu stays for another choice.
            QVERIFY(dynamic_cast<CaliperCalcsMenu *>(top()));
        } else {
            QVERIFY(click(what));
            // The select key counts as handled although no letter is left; the refusal shows in
            // the missing drawing and the error sound.
            QVERIFY(keyToTop(KeyContainer::Key_Select));
            QVERIFY(!host().drawingInProgress());
        }
        QVERIFY(host().userDrawings().isEmpty());
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);

        // With a letter free again it goes ahead.
        letters->clearValueAt(QStringLiteral("C"));
        if (what == QLatin1String("% lesion")) {
            // The calculation menu is still open after the refusal, so the same key can simply be
            // pressed again.
            QVERIFY(click(what));
            QVERIFY(host().findDrawing<CalcDrawing>());
        } else {
            // The mode chosen before the refusal is still set, so select alone begins the drawing.
            QVERIFY(keyToTop(KeyContainer::Key_Select));
            QVERIFY(host().drawingInProgress());
        }
    }
};

// Widgets, the cursor and rendering need a full QApplication, which this macro creates before the
// tests run.
QTEST_MAIN(TestCaliperMenus)
#include "tst_calipermenus.moc"
