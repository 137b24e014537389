// The measurement side panel on the screen of a model that has it: its seven
// pages, the lines the distances and areas report, the calculation results,
// and what clearing a measurement leaves. Pictures of every page go to
// RENDER_DIR.

#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "LumoGroupBox.h"
#include "LumoSideBar.h"
#include "OemConfig.h"
#include "StdoutCapture.h"
#include "mainwindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>

namespace {
using P = LumoSideBar;

// Feeds measurement texts to the one side panel and compares the lines, labels and page state that
// result. initTestCase() starts the main window and then fetches the panel, or skips everything on
// a model without one; init() empties the panel before each test and data row, because they all
// share it. Texts go in through reportDistance() and the panel's setters, often all together
// through fillPanel(), and are read back with lines() and results(). In the clearing tests the
// data rows give the complete expected content, so they show what must stay as well as what goes.
// The last test looks at rendered pixels instead of texts.
constexpr int kFree = -1;
// Raw bytes, newline included, because it is searched for in captured standard output. The tests
// use contains(), so other output around it does no harm.
const QByteArray kDuplicatesTrace("TRACE: ERROR! DUPLICATES IN THE MEASUREMENTS!\n");
// Handed to the panel as finished text and expected back unchanged. Its twelve lines make it the
// longest result here, and its page has the tallest frame. The figures belong together, for
// example SV 61 - 20 = 41 and FS (38 - 24) / 38 = 36.8%.
const QString kTeichholz = QStringLiteral("lVSd: 8mm\nLVIDd: 38mm\nLVPWd: 8mm\nlVSs: 12mm\nLVIDs: 24mm\nLVPWs: 12mm\n"
                                          "----------\nEDV: 61ml\nEDS: 20ml\nSV: 41ml\nEF: 67.5%\nFS: 36.8%");
// The ratio is 24 / 18 = 133.3%.
const QString kLaLo = QStringLiteral("LA: 24mm\nAO: 18mm\nLA/AO: 133.3%");

// Texts from the top row down, so a comparison covers order and number of lines too; a list
// without rows gives an empty result.
QStringList lines(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The five calculation results in page order.
QStringList results(const LumoSideBar *panel)
{
    QStringList texts;
    // This order fixes the meaning of the expected lists below: index 0 is Teichholz, 1 LA/LO, 2
    // lesion, 3 difference, 4 change. The distance and area pages are left out because label()
    // returns nullptr for them.
    for (P::Page page : {P::TeichholzPage, P::LaLoPage, P::LesionPage, P::PercentDiffPage, P::PercentChangePage})
        texts << panel->label(page)->text();
    return texts;
}
} // namespace

// One window and one panel serve every test. Tests may change lines, results, shown page and
// visibility freely, since init() resets all four.
class TestSidePanel : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Needed after the start only by pictures(), as the source of the picture and the reference
    // for its coordinates.
    MainWindow *m_window = nullptr;
    // The shared instance, not owned here.
    LumoSideBar *m_panel = nullptr;

    // As a distance drawing reports its text.
    void reportDistance(const QString &text)
    {
        // A local copy is passed on, so nothing the panel does to its argument reaches the
        // caller's text.
        QString report = text;
        m_panel->setDistMeas(report);
    }

    // Two distances, two areas and every calculation's result.
    void fillPanel()
    {
        // The letters differ across both lists, A and B for distances, C and D for areas, so a
        // clear by letter can match in one list only.
        reportDistance(QStringLiteral("A 12.3mm"));
        reportDistance(QStringLiteral("B 45.1mm"));
        m_panel->setAreaMeas(QStringLiteral("C 10.0mm^2"));
        m_panel->setAreaMeas(QStringLiteral("D 8.2mm^2"));
        m_panel->setTeichholzMeasure(kTeichholz);
        m_panel->setlaloMeasure(kLaLo);
        m_panel->setlesionMeasure(QStringLiteral("42.5%"));
        m_panel->setPercentDiff(QStringLiteral("63.0%"));
        // Does not come back as given: the label shows "80.0 - \n60.0 = 20.0%", which is what the
        // expected results below contain.
        m_panel->setPercentChange(QStringLiteral("80.0 - 60.0 = 20.0%"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        // A skip in initTestCase() skips all the tests, so none of them runs with m_panel still
        // null.
        if (!OemConfig::Instance()->hasLumoSideBar())
            QSKIP("no measurement panel on this model");
        m_window = startMainWindow();
        QVERIFY(m_window);
        // Fetched after the window has started, so that it is the panel inside that window;
        // pictures() maps positions from its content to the window.
        m_panel = LumoSideBar::Instance(nullptr);
    }

    // As the caliper menu leaves it when it opens: empty, pages shown.
    void init()
    {
        // Clearing leaves the visibility as it was and can change the page, so both are set
        // afterwards.
        m_panel->clearAllMeasurements();
        m_panel->setStackedVisible(true);
        m_panel->changeStackedIndex(P::DistancePage);
    }

    // kFree marks a height the test does not check. Where both heights are given, the frame is 45
    // higher than its content: 220 - 175, 90 - 45.
    void pagesInOrderWithTheirFrames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("boxHeight");
        QTest::addColumn<int>("contentHeight");
        QTest::newRow("distance") << int(P::DistancePage) << "Distance" << kFree << kFree;
        QTest::newRow("area") << int(P::AreaPage) << "Area" << kFree << kFree;
        QTest::newRow("teichholz") << int(P::TeichholzPage) << "Teichholz" << 220 << 175;
        QTest::newRow("la/lo") << int(P::LaLoPage) << "LA/LO" << 90 << 45;
        QTest::newRow("lesion") << int(P::LesionPage) << "% Lesion" << 75 << kFree;
        QTest::newRow("percent difference") << int(P::PercentDiffPage) << "% Difference" << 75 << kFree;
        QTest::newRow("percent change") << int(P::PercentChangePage) << "% Change" << 90 << 45;
    }

    void pagesInOrderWithTheirFrames()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(int, boxHeight);
        QFETCH(int, contentHeight);
        QCOMPARE(m_panel->pages()->count(), 7);
        // The cast gives nullptr for a page of another type, which the next line reports before
        // anything is dereferenced.
        auto *page = qobject_cast<LumoGroupBox *>(m_panel->pages()->widget(index));
        QVERIFY(page);
        QCOMPARE(page->groupBox()->title(), title);
        // Compared character by character, so the run of blanks before the second rule counts as
        // well.
        QCOMPARE(page->groupBox()->styleSheet(),
            QStringLiteral(
                "QGroupBox { color: white; border: 1px solid silver; border-radius: 4px; margin-top: 6px; }"
                "     QGroupBox::title { subcontrol-origin: margin; left: 4px; padding: 0px 4px 0px 4px; }"));
        // Equal minimum and maximum make the width fixed. The heights below are checked in the
        // same way.
        QCOMPARE(page->minimumWidth(), 126);
        QCOMPARE(page->maximumWidth(), 126);
        QCOMPARE(page->groupBox()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(page->groupBox()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(page->layout()->itemAt(0)->widget(), page->groupBox());
        QCOMPARE(page->layout()->itemAt(0)->alignment(), Qt::AlignVCenter);
        if (boxHeight != kFree) {
            QCOMPARE(page->minimumHeight(), boxHeight);
            QCOMPARE(page->maximumHeight(), boxHeight);
        }

        // One content widget in the frame: a list for the figures, a white
        // label for a calculation.
        QCOMPARE(page->groupBox()->layout()->count(), 1);
        QWidget *content = page->groupBox()->layout()->itemAt(0)->widget();
        const QList<QListWidget *> lists{m_panel->distanceList(), m_panel->areaList()};
        // Works because the distance page is index 0 and the area page index 1, the order of the
        // lists above. From index 2 on the content is a label.
        if (index < lists.size()) {
            QCOMPARE(content, lists.at(index));
            QVERIFY(!lists.at(index)->dragEnabled());
            QCOMPARE(content->styleSheet(), QStringLiteral("background-color: transparent;"));
            // The list pages have no label, and callers of label() get nullptr for them.
            QCOMPARE(m_panel->label(P::Page(index)), nullptr);
        } else {
            QCOMPARE(content, m_panel->label(P::Page(index)));
            QCOMPARE(content->styleSheet(), QStringLiteral("QLabel { color: white; }"));
        }
        if (contentHeight != kFree) {
            QCOMPARE(content->minimumHeight(), contentHeight);
            QCOMPARE(content->maximumHeight(), contentHeight);
        }
    }

    // The pages sit a third of the way down the black column; hiding them
    // leaves the column.
    void pagesSitAThirdDownTheColumn()
    {
        // Lets pending layout work finish; the geometry read below could otherwise be out of date.
        QCoreApplication::processEvents();
        QStackedWidget *pages = m_panel->pages();
        QVERIFY(pages->isVisible());
        QCOMPARE(m_panel->width(), 144);
        // The space the layout can hand out, in panel coordinates, the same ones pages->geometry()
        // uses.
        const QRect room = m_panel->contentsRect().marginsRemoved(m_panel->layout()->contentsMargins());
        const int above = pages->geometry().top() - room.top();
        const int below = room.bottom() - pages->geometry().bottom();
        // Without this, pages filling the whole column would pass the next check with 0 above and
        // 0 below.
        QVERIFY2(above > 0, qPrintable(QString::number(above)));
        // A third above means twice as much below. With 301 pixels to spare, 100 above and 201
        // below differ from that by 1, so the tolerance of 2 takes up rounding to whole pixels.
        QVERIFY2(qAbs(below - 2 * above) <= 2, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));

        m_panel->setStackedVisible(false);
        QVERIFY(pages->isHidden());
        QVERIFY(m_panel->isVisible());
        m_panel->setStackedVisible(true);
        QVERIFY(pages->isVisible());
    }

    void paintsTheColumnBlack()
    {
        // Hidden so that no page covers the column at the sampled points.
        m_panel->setStackedVisible(false);
        QImage image(m_panel->size(), QImage::Format_ARGB32);
        // Red shows through wherever the panel does not paint, so the comparison cannot pass on
        // pixels left untouched.
        image.fill(Qt::red);
        m_panel->render(&image);
        // Two opposite corners and the centre; the alpha of 255 also requires the black to be
        // opaque.
        for (const QPoint at : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2),
                 QPoint(image.width() - 1, image.height() - 1)})
            QCOMPARE(image.pixelColor(at), QColor(0, 0, 0, 255));
    }

    void distanceLinesKeepTheirOrderAndUpdateInPlace()
    {
        reportDistance(QStringLiteral("A 12.3mm"));
        reportDistance(QStringLiteral("B 45.1mm"));
        QCOMPARE(lines(m_panel->distanceList()), (QStringList{"A 12.3mm", "B 45.1mm"}));
        // A moved again.
        reportDistance(QStringLiteral("A 13.0mm"));
        // The letter before the blank is the key: "A 13.0mm" finds the line "A 12.3mm" in row 0
        // and replaces its text there instead of adding a third line.
        QCOMPARE(lines(m_panel->distanceList()), (QStringList{"A 13.0mm", "B 45.1mm"}));
        // Row 0 has been updated and row 1 only added, so both ways of writing a line are checked
        // for the colour.
        for (int row = 0; row < 2; ++row)
            QCOMPARE(m_panel->distanceList()->item(row)->foreground().color(), QColor(255, 255, 255, 255));
    }

    // Two lines whose texts both begin with the key: the panel cannot tell
    // which one the distance is and changes neither.
    void ambiguousKeyLeavesTheLinesAndTraces()
    {
        // Neither key begins the other's text, so these two reports make two lines.
        reportDistance(QStringLiteral("AB 1.0mm"));
        reportDistance(QStringLiteral("AC 2.0mm"));
        // The counter-check: "AB" matches one line only, which is updated without a trace.
        StdoutCapture quiet;
        reportDistance(QStringLiteral("AB 1.5mm"));
        QVERIFY(!quiet.text().contains(kDuplicatesTrace));

        // A new capture, so that a trace found in it belongs to the report of "A" alone.
        StdoutCapture capture;
        reportDistance(QStringLiteral("A 3.0mm"));
        QVERIFY(capture.text().contains(kDuplicatesTrace));
        // "A 3.0mm" is not appended as a line of its own either; the report is dropped.
        QCOMPARE(lines(m_panel->distanceList()), (QStringList{"AB 1.5mm", "AC 2.0mm"}));
    }

    // Unlike distances, areas are not looked up by their letter: the same text reported twice
    // stays as two lines, and each report adds a row at the end.
    void areaReportsAreNeverMerged()
    {
        m_panel->setAreaMeas(QStringLiteral("C 10.0mm^2"));
        m_panel->setAreaMeas(QStringLiteral("C 10.0mm^2"));
        m_panel->setAreaMeas(QStringLiteral("D 8.2mm^2"));
        QCOMPARE(lines(m_panel->areaList()), (QStringList{"C 10.0mm^2", "C 10.0mm^2", "D 8.2mm^2"}));
        QCOMPARE(m_panel->areaList()->item(2)->foreground().color(), QColor(255, 255, 255, 255));
        QVERIFY(m_panel->distanceList()->count() == 0);
    }

    // The rows agree on one rule: the break goes two characters past the start of a dash followed
    // by a blank. In "80.0 - 60.0 = 20.0%" that dash is at index 5 and the break at 7. The minus
    // in "-20.0%" and the dash in "a-b" have no blank after them and do not count. Without such a
    // pair the break lands at position 1, which is also where a not-found index of -1 plus 2
    // leads.
    void percentChangeBreaksItsLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("after the blank after the dash") << "80.0 - 60.0 = 20.0%"
                                                        << "80.0 - \n60.0 = 20.0%";
        // The change is signed: its own minus sign is no separator.
        QTest::newRow("negative change: after the separator") << "40.0 - 60.0 = -20.0%"
                                                              << "40.0 - \n60.0 = -20.0%";
        QTest::newRow("after the last dash") << "a-b - c"
                                             << "a-b - \nc";
        QTest::newRow("no dash: after the first character") << "25.0%"
                                                            << "2\n5.0%";
    }

    void percentChangeBreaksItsLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        m_panel->setPercentChange(text);
        QCOMPARE(m_panel->label(P::PercentChangePage)->text(), shown);
    }

    // Visibility varies along with the page, because clearing has to empty everything in both
    // states and leave the state itself alone.
    void clearAllMeasurementsEmptiesEverything_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("pagesVisible");
        QTest::newRow("teichholz page shown") << int(P::TeichholzPage) << true;
        QTest::newRow("area page hidden") << int(P::AreaPage) << false;
    }

    void clearAllMeasurementsEmptiesEverything()
    {
        QFETCH(int, shown);
        QFETCH(bool, pagesVisible);
        fillPanel();
        m_panel->changeStackedIndex(shown);
        m_panel->setStackedVisible(pagesVisible);
        m_panel->clearAllMeasurements();
        QCOMPARE(m_panel->distanceList()->count(), 0);
        QCOMPARE(m_panel->areaList()->count(), 0);
        // Five empty texts, one per calculation page.
        QCOMPARE(results(m_panel), QStringList(5, QString()));
        QCOMPARE(m_panel->pages()->isVisible(), pagesVisible);
    }

    // The row is the drawing's place in the image's list; only the list or
    // the ratio result on the page shown is touched.
    void clearSelectedMeasFollowsTheShownPage_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("pagesVisible");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("distances");
        QTest::addColumn<QStringList>("areas");
        // In the order results() returns them.
        QTest::addColumn<QStringList>("results");
        const QStringList distances{"A 12.3mm", "B 45.1mm"};
        const QStringList areas{"C 10.0mm^2", "D 8.2mm^2"};
        const QStringList results{kTeichholz, kLaLo, "42.5%", "63.0%", "80.0 - \n60.0 = 20.0%"};
        // Row 1 is the second line, "B 45.1mm"; the areas stay although they have a row 1 too.
        QTest::newRow("distance page") << int(P::DistancePage) << true << 1 << QStringList{"A 12.3mm"} << areas
                                       << results;
        // Hidden pages make no difference: the current page still decides which list loses its
        // line.
        QTest::newRow("distance page, pages hidden")
            << int(P::DistancePage) << false << 0 << QStringList{"B 45.1mm"} << areas << results;
        // Two lines occupy rows 0 and 1, so row 2 does not exist and nothing changes.
        QTest::newRow("distance page, no line at row")
            << int(P::DistancePage) << true << 2 << distances << areas << results;
        QTest::newRow("area page") << int(P::AreaPage) << true << 0 << distances << QStringList{"D 8.2mm^2"} << results;
        // The Teichholz result stays, as do percent difference and percent change further down. Of
        // the five calculations only lesion and LA/LO lose their text this way.
        QTest::newRow("teichholz page") << int(P::TeichholzPage) << true << 0 << distances << areas << results;
        QTest::newRow("lesion page") << int(P::LesionPage) << true << 0 << distances << areas
                                     << QStringList{kTeichholz, kLaLo, "", "63.0%", "80.0 - \n60.0 = 20.0%"};
        QTest::newRow("la/lo page") << int(P::LaLoPage) << true << 0 << distances << areas
                                    << QStringList{kTeichholz, "", "42.5%", "63.0%", "80.0 - \n60.0 = 20.0%"};
        QTest::newRow("percent difference page")
            << int(P::PercentDiffPage) << true << 0 << distances << areas << results;
        QTest::newRow("percent change page") << int(P::PercentChangePage) << true << 1 << distances << areas << results;
    }

    void clearSelectedMeasFollowsTheShownPage()
    {
        QFETCH(int, shown);
        QFETCH(bool, pagesVisible);
        QFETCH(int, row);
        QFETCH(QStringList, distances);
        QFETCH(QStringList, areas);
        QFETCH(QStringList, results);
        fillPanel();
        m_panel->changeStackedIndex(shown);
        m_panel->setStackedVisible(pagesVisible);
        m_panel->clearSelectedMeas(row);
        QCOMPARE(lines(m_panel->distanceList()), distances);
        QCOMPARE(lines(m_panel->areaList()), areas);
        // The fetched variable of the same name hides the function, so the scope operator is
        // needed to call it.
        QCOMPARE(::results(m_panel), results);
        // Removing a measurement must not switch pages, in contrast to clearing all of them.
        QCOMPARE(m_panel->pages()->currentIndex(), shown);
    }

    // A lettered figure deleted from the image takes its own line, whatever
    // page shows and whatever its place in the image's list.
    void clearKeyedMeasTakesTheLineOfThatLetter_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("distances");
        QTest::addColumn<QStringList>("areas");
        QTest::addColumn<QStringList>("results");
        // "AB 3.0mm" is not part of fillPanel(); the test adds it, to have a key that begins with
        // another key.
        const QStringList distances{"A 12.3mm", "B 45.1mm", "AB 3.0mm"};
        const QStringList areas{"C 10.0mm^2", "D 8.2mm^2"};
        const QStringList results{kTeichholz, kLaLo, "42.5%", "63.0%", "80.0 - \n60.0 = 20.0%"};
        // The page shown is the area page, yet the distance line goes: the letter selects the
        // line, not the page.
        QTest::newRow("distance, area page shown")
            << int(P::AreaPage) << "B" << QStringList{"A 12.3mm", "AB 3.0mm"} << areas << results;
        QTest::newRow("area, distance page shown")
            << int(P::DistancePage) << "C" << distances << QStringList{"D 8.2mm^2"} << results;
        // Here the whole key has to match, so "A" takes "A 12.3mm" and leaves "AB 3.0mm".
        // Reporting a distance is looser, as ambiguousKeyLeavesTheLinesAndTraces() shows.
        QTest::newRow("a letter, not the longer key it begins")
            << int(P::TeichholzPage) << "A" << QStringList{"B 45.1mm", "AB 3.0mm"} << areas << results;
        QTest::newRow("another letter case is another letter")
            << int(P::DistancePage) << "a" << distances << areas << results;
        QTest::newRow("no line of that letter") << int(P::DistancePage) << "Z" << distances << areas << results;
        // Every text begins with an empty string, so an empty key must not be treated as a match.
        QTest::newRow("no letter") << int(P::DistancePage) << "" << distances << areas << results;
        // Two effects at once: the line of "D" goes, and the result on the shown lesion page is
        // emptied. The LA/LO row below does the same with its own result.
        QTest::newRow("lesion page") << int(P::LesionPage) << "D" << distances << QStringList{"C 10.0mm^2"}
                                     << QStringList{kTeichholz, kLaLo, "", "63.0%", "80.0 - \n60.0 = 20.0%"};
        QTest::newRow("la/lo page") << int(P::LaLoPage) << "A" << QStringList{"B 45.1mm", "AB 3.0mm"} << areas
                                    << QStringList{kTeichholz, "", "42.5%", "63.0%", "80.0 - \n60.0 = 20.0%"};
    }

    void clearKeyedMeasTakesTheLineOfThatLetter()
    {
        QFETCH(int, shown);
        QFETCH(QString, key);
        QFETCH(QStringList, distances);
        QFETCH(QStringList, areas);
        QFETCH(QStringList, results);
        fillPanel();
        // Reported after fillPanel(), when "A" already has its line; no line begins with "AB", so
        // this one is appended as the third.
        reportDistance(QStringLiteral("AB 3.0mm"));
        m_panel->changeStackedIndex(shown);
        m_panel->clearKeyedMeas(key);
        QCOMPARE(lines(m_panel->distanceList()), distances);
        QCOMPARE(lines(m_panel->areaList()), areas);
        QCOMPARE(::results(m_panel), results);
    }

    void clearOneList()
    {
        fillPanel();
        // Rows past the end and before the start are ignored, here 5 and -1 with two lines in each
        // list.
        m_panel->clearSelectedAreaMeas(5);
        m_panel->clearSelectedDistMeas(-1);
        QCOMPARE(m_panel->distanceList()->count(), 2);
        QCOMPARE(m_panel->areaList()->count(), 2);
        // Takes "D 8.2mm^2" although init() left the distance page showing: these calls name their
        // list and do not follow the page.
        m_panel->clearSelectedAreaMeas(1);
        QCOMPARE(lines(m_panel->areaList()), QStringList{"C 10.0mm^2"});
        m_panel->clearDistMeas();
        QCOMPARE(m_panel->distanceList()->count(), 0);
        QCOMPARE(lines(m_panel->areaList()), QStringList{"C 10.0mm^2"});
        m_panel->clearAreaMeas();
        QCOMPARE(m_panel->areaList()->count(), 0);
        // Emptying both lists leaves the calculation results alone.
        QCOMPARE(results(m_panel).at(0), kTeichholz);
    }

    // The row names become part of the file names, such as sidepanel_lalo, so they have no blanks
    // or slashes, unlike those in the other tables.
    void pictures_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("distance") << int(P::DistancePage);
        QTest::newRow("area") << int(P::AreaPage);
        QTest::newRow("teichholz") << int(P::TeichholzPage);
        QTest::newRow("lalo") << int(P::LaLoPage);
        QTest::newRow("lesion") << int(P::LesionPage);
        QTest::newRow("percentdiff") << int(P::PercentDiffPage);
        QTest::newRow("percentchange") << int(P::PercentChangePage);
    }

    void pictures()
    {
        QFETCH(int, page);
        fillPanel();
        m_panel->changeStackedIndex(page);
        // Lets the page change and the new texts be laid out before the picture is taken.
        QCoreApplication::processEvents();
        const QImage picture = screenPicture(m_window);
        // With equal sizes, window coordinates can be used directly as pixel positions below.
        QCOMPARE(picture.size(), m_window->size());
        // The page's writing shows, white on black.
        const QList<QWidget *> lists{m_panel->distanceList(), m_panel->areaList()};
        QWidget *content = page < lists.size() ? lists.at(page) : m_panel->label(P::Page(page));
        QVERIFY(content->isVisible());
        // The content's rectangle in window coordinates, so that writing elsewhere on the screen
        // is not counted.
        const QRect area(content->mapTo(m_window, QPoint(0, 0)), content->size());
        int white = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // Each comparison adds 0 or 1. Black has grey value 0 and white 255, so above 200 only
            // the bright core of the letters counts, not their darker smoothed edges.
            for (int x = area.left(); x <= area.right(); ++x)
                white += qGray(picture.pixel(x, y)) > 200;
        }
        // A low bar that shows there is writing at all, not what it says; the count is printed
        // when it fails.
        QVERIFY2(white > 20, qPrintable(QString::number(white)));
        // Saved only after the checks, so a page without visible writing leaves no new picture.
        QVERIFY(savePicture(picture, QStringLiteral(RENDER_DIR),
            QStringLiteral("sidepanel_%1").arg(QLatin1String(QTest::currentDataTag()))));
    }
};

QTEST_MAIN(TestSidePanel)
#include "tst_sidepanel.moc"
