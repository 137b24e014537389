// The pieces the measurement figures are built from: the value box and its
// placement, the end-point cross, the annotation arrow and text, and the
// letters of the measurement side panel.
#include "MeasurementsTest.h"

#include "ArrowDrawing.h"
#include "CrosshairDrawing.h"
#include "DistanceDrawing.h"
#include "LabelDrawing.h"
#include "LabelMap.h"
#include "Settings.h"
#include "TextDrawing.h"
#include "VideoPane.h"

#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {
using S = Cfg_Settings;

// A transparent image of the pane's size with a painter set as the host
// sets it for a drawing.
struct Canvas {
    // The image is declared before the painter because members are built in that order and
    // destroyed in reverse: the painter then ends on an image that still exists. Swapping the two
    // would leave the painter holding a destroyed device at the end of each test.
    QImage image;
    QPainter painter;
    explicit Canvas(const QSize &size, int pointSize = 12) : image(size, QImage::Format_ARGB32_Premultiplied)
    {
        // A QImage built from a size has undefined pixels, so it is cleared before anything is
        // counted on it or compared with it.
        image.fill(Qt::transparent);
        painter.begin(&image);
        // The pen and font are set after begin(), which resets the painter's state. The colour (0,
        // 150, 0) is the one the pixel counts look for, and the width of 2 is the margin that the
        // expected bounding boxes are built from.
        painter.setPen(QPen(QColor(0, 150, 0), 2));
        QFont font(QStringLiteral("Arial"), pointSize);
        font.setBold(true);
        painter.setFont(font);
    }
};

// Catches coordinates that became NaN or infinite, as when a direction is divided by a length of
// zero.
bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Puts every letter in use except the one named. The default is an empty string, which equals no
// key, so all the letters are filled. The map is reset first, so the excepted letter is free even
// if an earlier step had used it.
void fillLetters(LabelMap *letters, const QString &except = QString())
{
    letters->resetMap();
    for (int i = 0; i < LabelMap::KeyCount; ++i) {
        const QString key = QString(QChar('A' + i));
        // The value is the index with a unit, "0 mm" for A, so it is non-empty for each letter. A
        // letter without a value counts as free.
        if (key != except)
            letters->setValueAt(key, QStringLiteral("%1 mm").arg(i));
    }
}
} // namespace

// The tests share one front end, one pane and the one LabelMap instance, so each test leaves its
// state to cleanup() and builds what it needs itself. Tests on bare LabelDrawing, CrosshairDrawing
// and ArrowDrawing objects paint on a Canvas; those that go through host() paint on the pane.
class TestValueBox : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Null until initTestCase() has shown the pane; host() dereferences it without a check.
    VideoPane *m_pane = nullptr;

    VideoPaneDrawing &host() { return m_pane->drawing; }

private Q_SLOTS:
    // The front end has to be running before the pane is shown. If start() fails, QVERIFY returns
    // before m_pane is set, and Qt Test then skips the test functions, so none of them meets the
    // null pointer.
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_pane = showPane();
    }

    // Runs after each test and each data row, also after a failed one. LabelMap is shared, so
    // letters left in use would shift the ones the next test expects, and the scan mode is put
    // back because one test switches to B+M.
    void cleanup()
    {
        host().clearAllDrawings();
        LabelMap::Instance()->resetMap();
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
    }

    // The box starts one pixel beyond p2, on the side away from p1. For an end at (100, 100) and a
    // 60 x 20 box, down-right gives 101, 101 and up-left gives 100 - 60 - 1 = 39 and 100 - 20 - 1
    // = 79. A difference of zero on one axis counts as left or up; only when both are zero is the
    // box centred on the point.
    void boxIsPlacedBesideTheEndPointAndKeptOnThePane_data()
    {
        QTest::addColumn<QPoint>("p1");
        QTest::addColumn<QPoint>("p2");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QRect>("expected");
        const QSize box(60, 20);
        // Pane 800 x 600 throughout.
        QTest::newRow("equal points: centred") << QPoint(100, 100) << QPoint(100, 100) << box << QRect(70, 90, 60, 20);
        // Both coordinates of p2 are greater than those of p1, so the box's top left corner is 100
        // + 1 on each axis.
        QTest::newRow("down-right: beyond the end")
            << QPoint(50, 50) << QPoint(100, 100) << box << QRect(101, 101, 60, 20);
        QTest::newRow("up-left: beyond the end")
            << QPoint(150, 150) << QPoint(100, 100) << box << QRect(39, 79, 60, 20);
        QTest::newRow("level line counts as upwards")
            << QPoint(50, 100) << QPoint(100, 100) << box << QRect(101, 79, 60, 20);
        // The first placement is 20 - 61 = -41 and 10 - 21 = -11. Each negative coordinate is
        // raised by the box's own size, not set to zero: -41 + 60 = 19 and -11 + 20 = 9.
        QTest::newRow("left and top edges: moved by its size")
            << QPoint(50, 50) << QPoint(20, 10) << box << QRect(19, 9, 60, 20);
        // Starting at 781 the box would end past 800, so it goes back by its width to 721. The
        // vertical position, 311, is left alone: each axis is corrected by itself.
        QTest::newRow("right edge: moved left of the end")
            << QPoint(700, 300) << QPoint(780, 310) << box << QRect(721, 311, 60, 20);
        // Both points have the same x, which counts as leftwards: 100 - 61 = 39. Downwards the box
        // would start at 591 and pass 600, so it goes up by its height to 571.
        QTest::newRow("bottom edge: moved up") << QPoint(100, 500) << QPoint(100, 590) << box << QRect(39, 571, 60, 20);
        // The box starts at 741 and its QRect::right() is 741 + 60 - 1 = 800. That equals the
        // width without exceeding it, so the box is not moved.
        QTest::newRow("right edge on the width itself stays")
            << QPoint(0, 300) << QPoint(740, 310) << box << QRect(741, 311, 60, 20);
        // Centring gives 10 - 30 = -20 and 5 - 10 = -5; the edge correction applies to centred
        // boxes too and yields 40 and 15.
        QTest::newRow("centred at the corner") << QPoint(10, 5) << QPoint(10, 5) << box << QRect(40, 15, 60, 20);
        // Each edge is tested once: a box wider than the pane goes right,
        // then left again, and stays there.
        QTest::newRow("wider than the pane: each test once")
            << QPoint(400, 300) << QPoint(400, 300) << QSize(900, 20) << QRect(-50, 290, 900, 20);
    }

    // The pane size is passed as plain numbers, so these rows do not depend on the size of the
    // window that the test happens to show.
    void boxIsPlacedBesideTheEndPointAndKeptOnThePane()
    {
        QFETCH(QPoint, p1);
        QFETCH(QPoint, p2);
        QFETCH(QSize, box);
        QFETCH(QRect, expected);
        QCOMPARE(LabelDrawing::labelRect(800, 600, p1, p2, box.width(), box.height()), expected);
    }

    // The bounding box has to be usable before the text has ever been measured, so a size of 100 x
    // 50 stands in, grown by one pixel on each side. The first draw replaces it with the measured
    // size.
    void boxIsBoundedAt100By50UntilFirstPainted()
    {
        LabelDrawing label(m_pane);
        const QPoint p1(100, 100);
        const QPoint p2(200, 150);
        const int W = m_pane->width();
        const int H = m_pane->height();
        QCOMPARE(label.boundingRect(p1, p2), LabelDrawing::labelRect(W, H, p1, p2, 100, 50).adjusted(-1, -1, 1, 1));

        Canvas canvas(m_pane->size());
        label.draw(canvas.painter, false, QStringLiteral("12.3mm"), p1, p2);
        // Measured with the painter's own font, since the box follows the font it is drawn with. A
        // text of 50 x 15 gives a painted box of 51 x 15, a kept size of 55 x 19 and a bounding
        // box of 59 x 23.
        const QSize text = QFontMetrics(canvas.painter.font()).size(0, QStringLiteral("12.3mm"));
        const QRect painted = LabelDrawing::labelRect(W, H, p1, p2, text.width() + 1, text.height());
        // From now on the size is the painted box grown by the pen's width
        // (2), placed afresh and grown again.
        QCOMPARE(label.boundingRect(p1, p2),
            LabelDrawing::labelRect(W, H, p1, p2, painted.width() + 4, painted.height() + 4).adjusted(-2, -2, 2, 2));
        // Black box, white text.
        QVERIFY(pixelsOf(canvas.image, painted, Qt::black) > 0);
        QVERIFY(pixelsOf(canvas.image, painted, Qt::white) > 0);
    }

    // An empty value must neither leave an empty black box on the image nor count as the first
    // painting.
    void emptyTextPaintsNothing()
    {
        LabelDrawing label(m_pane);
        Canvas canvas(m_pane->size());
        label.draw(canvas.painter, true, QString(), QPoint(100, 100), QPoint(200, 200));
        canvas.painter.end();
        // QImage equality covers size and format as well as pixels, so the blank image copies both
        // from the canvas.
        QImage blank(canvas.image.size(), canvas.image.format());
        blank.fill(Qt::transparent);
        QCOMPARE(canvas.image, blank);
        // Still the unpainted size: 100 x 50 with one pixel added on each side is 102 x 52.
        QCOMPARE(label.boundingRect(QPoint(200, 200), QPoint(200, 200)).size(), QSize(102, 52));
    }

    void squaredValueShowsASuperscriptAndIsMeasuredWithoutIt()
    {
        const QString rich = LabelDrawing::squaredRichText(QStringLiteral("10.0mm"), 12);
        QCOMPARE(rich,
            QStringLiteral(
                "<p><span style=\"font-size:12px\"><font color=\"white\">10.0mm<sup>2</sup></font></span></p>"));

        // The box is the one of the value without "^2".
        LabelDrawing squared(m_pane);
        // The same point serves as p1 and p2, so the three boxes are centred and differ only by
        // their measured size. The literal text ends in a space after "^2", so it is not taken as
        // a squared value and is measured in full, which makes it wider.
        LabelDrawing plain(m_pane);
        LabelDrawing literal(m_pane);
        Canvas canvas(m_pane->size());
        const QPoint p(300, 300);
        plain.draw(canvas.painter, false, QStringLiteral("10.0mm"), p, p);
        literal.draw(canvas.painter, false, QStringLiteral("10.0mm^2 "), p, p);
        // A canvas of its own, so the white and black pixels counted below can come only from the
        // squared value.
        Canvas squaredCanvas(m_pane->size());
        squared.draw(squaredCanvas.painter, false, QStringLiteral("10.0mm^2"), p, p);
        QCOMPARE(squared.boundingRect(p, p), plain.boundingRect(p, p));
        QVERIFY(literal.boundingRect(p, p).width() > squared.boundingRect(p, p).width());
        const QSize text = QFontMetrics(canvas.painter.font()).size(0, QStringLiteral("10.0mm"));
        const QRect box =
            LabelDrawing::labelRect(m_pane->width(), m_pane->height(), p, p, text.width() + 1, text.height());
        QVERIFY(pixelsOf(squaredCanvas.image, box, Qt::white) > 0);
        QVERIFY(pixelsOf(squaredCanvas.image, box, Qt::black) > 0);
    }

    // The superscript is drawn as rich text, where a typed "<b>" would otherwise turn into
    // formatting and vanish from view. An ampersand is escaped even if it already starts an
    // entity, so the user sees exactly the characters that were typed.
    void squaredAnnotationTextIsEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup") << QStringLiteral("<b>bold</b>") << QStringLiteral("&lt;b&gt;bold&lt;/b&gt;");
        QTest::newRow("entity") << QStringLiteral("a&amp;b") << QStringLiteral("a&amp;amp;b");
        QTest::newRow("quote") << QStringLiteral("\"x\"") << QStringLiteral("&quot;x&quot;");
    }

    void squaredAnnotationTextIsEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QVERIFY(LabelDrawing::squaredRichText(text, 10).contains(
            QStringLiteral("<font color=\"white\">%1<sup>2</sup></font>").arg(shown)));
    }

    // The returned square reaches 8 pixels from the centre: 50 - 8 = 42, 60 - 8 = 52, with a side
    // of 16. Equal counts in the square and on the whole image show that nothing is painted
    // outside it; the last check rules out both counts being zero.
    void crossCoversItsArmsAndThePen()
    {
        CrosshairDrawing cross(m_pane);
        Canvas canvas(m_pane->size());
        const QRect square = cross.draw(canvas.painter, QPoint(50, 60));
        QCOMPARE(square, QRect(42, 52, 16, 16));
        QCOMPARE(pixelsOf(canvas.image, square, QColor(0, 150, 0)),
            pixelsOf(canvas.image, canvas.image.rect(), QColor(0, 150, 0)));
        QVERIFY(pixelsOf(canvas.image, square, QColor(0, 150, 0)) > 0);
    }

    // The first row puts the text exactly on the tip, where the shaft has no direction of its own.
    void arrowWithTheTextOnItsTipStaysFinite_data()
    {
        QTest::addColumn<QPoint>("p2Offset"); // from the tip
        QTest::newRow("text on the tip") << QPoint(0, 0);
        QTest::newRow("text to the right") << QPoint(80, 0);
        QTest::newRow("text below") << QPoint(0, 80);
        QTest::newRow("text up-left") << QPoint(-50, -40);
    }

    // The tip lies 20 pixels left of the anchor and the point size plus 12 below it: (200, 150)
    // with 12 points gives (180, 174). The barb and shaft lengths must hold even for the zero
    // offset, so some direction has to be chosen there too.
    void arrowWithTheTextOnItsTipStaysFinite()
    {
        QFETCH(QPoint, p2Offset);
        const QPoint anchor(200, 150);
        const int pointSize = 12;
        const QPoint tip = anchor + QPoint(-20, pointSize + 12);
        const ArrowDrawing::Geometry g = ArrowDrawing::geometry(anchor, tip + p2Offset, pointSize);
        QCOMPARE(g.tip, QPointF(tip));
        for (const QPointF &p : {g.head.at(1), g.head.at(2), g.shaftNear, g.shaftFar})
            QVERIFY(finite(p));
        // The head's barbs are 12 from the tip, the shaft runs from 12 to 20
        // away from it.
        QCOMPARE(qRound(QLineF(g.tip, g.head.at(1)).length()), 12);
        QCOMPARE(qRound(QLineF(g.tip, g.head.at(2)).length()), 12);
        QCOMPARE(qRound(QLineF(g.tip, g.shaftNear).length()), 12);
        QCOMPARE(qRound(QLineF(g.tip, g.shaftFar).length()), 20);
        // With a zero offset, 20 / length() would divide by zero. For text 80 pixels to the right
        // the fraction is 20 / 80 = 0.25, which puts the far end of the shaft at tip + (20, 0).
        if (!p2Offset.isNull()) {
            // The shaft lies along the line towards the text.
            const QLineF towardsText(g.tip, tip + p2Offset);
            QVERIFY(QLineF(g.shaftFar, towardsText.pointAt(20 / towardsText.length())).length() < 0.01);
        }

        ArrowDrawing arrow(m_pane);
        Canvas canvas(m_pane->size(), pointSize);
        arrow.draw(canvas.painter, anchor, tip + p2Offset);
        QVERIFY(pixelsOf(canvas.image, QRect(tip - QPoint(25, 25), QSize(50, 50)), QColor(0, 150, 0)) > 20);
        QVERIFY(arrow.boundingRect(anchor).contains(QRect(anchor.x() - 40, anchor.y() - 8, 40, 40)));
    }

    void emptyAnnotationShowsABlankBoxAndIsDeletedOnCommit()
    {
        const QPoint at(120, 140);
        // The cursor is placed first because a new drawing takes its starting point from it.
        QCursor::setPos(m_pane->mapToGlobal(at));
        auto *text = host().beginDrawing<TextDrawing>(false);
        QVERIFY(text->text().isEmpty());
        const QImage pane = renderPane();
        // A box of one blank just below and right of the text's point, in the
        // selected colour while it is being placed.
        const QSize blank = QFontMetrics(text->defaultFont()).size(0, QStringLiteral(" "));
        const QRect box(at + QPoint(2, 2), QSize(blank.width() + 1, blank.height()));
        // The inset of 2 pixels keeps the box's edge out of the count, so the colour must come
        // from its inside.
        QVERIFY(pixelsOf(pane, box.adjusted(2, 2, -2, -2), Drawing::SelectedColor()) > 0);
        host().commitDrawing();
        // Only the list is checked from here on: the text pointer must not be used once the commit
        // has removed the drawing.
        QVERIFY(host().userDrawings().isEmpty());
    }

    void annotationWithTextStaysOnCommit()
    {
        QCursor::setPos(m_pane->mapToGlobal(QPoint(150, 150)));
        auto *text = host().beginDrawing<TextDrawing>(false);
        text->setText(QStringLiteral("LEFT KIDNEY"));
        host().commitDrawing();
        QCOMPARE(host().userDrawings(), QList<Drawing *>{text});
        QVERIFY(!text->selected());
    }

    // The point is 20 pixels above the pane's lower edge. In B+M the annotation must still report
    // the whole pane and keep that point unchanged. It is never committed; cleanup() clears it.
    void annotationBelongsToTheWholePaneInEveryMode()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B+M"));
        QCursor::setPos(m_pane->mapToGlobal(QPoint(40, m_pane->height() - 20)));
        auto *text = host().beginDrawing<TextDrawing>(false);
        QCOMPARE(text->side(), int(Drawing::WholePane));
        QCOMPARE(text->endPoint(), QPoint(40, m_pane->height() - 20));
    }

    void annotationWithItsArrowPicture()
    {
        const QPoint anchor(m_pane->width() / 3, m_pane->height() / 3);
        QCursor::setPos(m_pane->mapToGlobal(anchor));
        auto *text = host().beginDrawing<TextDrawing>(false);
        // The anchor is taken from where the text is now, so it has to be set before the pointer
        // moves. Afterwards only the text travels, by (60, 70), and the arrow stays behind.
        text->setAnchor(true);
        QCOMPARE(text->anchor(), anchor);
        text->setText(QStringLiteral("CL"));
        movePointer(m_pane, anchor + QPoint(60, 70));
        host().commitDrawing();
        QVERIFY(text->boundingRect().contains(QRect(anchor.x() - 40, anchor.y() - 8, 40, 40)));
        const QImage pane = renderPane();
        // This square lies left of and below the anchor, around the arrow's tip, while the text
        // lies to the anchor's right. The pixels counted are therefore the arrow's and not the
        // letters'.
        QVERIFY(pixelsOf(pane, QRect(anchor - QPoint(40, 0), QSize(40, 40)), QColor(0, 150, 0)) > 20);
        saveScreen(QStringLiteral("annotation-arrow"));
    }

    void boxMovedBackAtTheRightEdgePicture()
    {
        QCursor::setPos(m_pane->mapToGlobal(QPoint(m_pane->width() - 200, m_pane->height() / 2)));
        host().beginDrawing<DistanceDrawing>(false);
        // The line runs right and down, so the box would begin at the end's x + 1, only three
        // columns from the pane's edge. It is moved left by its width instead.
        const QPoint end(m_pane->width() - 4, m_pane->height() / 2 + 30);
        movePointer(m_pane, end);
        host().commitDrawing();
        const QImage pane = renderPane();
        // The box lies left of the end point, not beyond the pane.
        QVERIFY(pixelsOf(pane, QRect(end.x() - 30, end.y() + 3, 25, 8), Qt::black) > 0);
        // Its right edge is the end point's column; the pen (2) reaches one
        // pixel beyond.
        QCOMPARE(pixelsOf(pane, QRect(end.x() + 2, 0, 10, m_pane->height()), Qt::black), 0);
        saveScreen(QStringLiteral("box-right-edge"));
    }

    // Letters of the side panel.

    void lettersStepOnlyPastLettersInUse()
    {
        LabelMap *letters = LabelMap::Instance();
        letters->resetMap();
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), QStringLiteral("A"));
        letters->setTextMapLabel(QStringLiteral("1.0cm"));
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), QStringLiteral("B"));
        letters->setTextMapLabel(QStringLiteral("2.0cm"));
        QCOMPARE(letters->getLabelValue(), QStringLiteral("B 2.0cm"));
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), QStringLiteral("C"));
        // A measurement that never wrote its value leaves its letter free for
        // the next one.
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), QStringLiteral("C"));
        QCOMPARE(letters->valueAt(QStringLiteral("A")), QStringLiteral("1.0cm"));
        letters->resetMap();
        QCOMPARE(letters->getMapKey(), QStringLiteral("A"));
        QVERIFY(letters->valueAt(QStringLiteral("B")).isEmpty());
    }

    // Clearing C, the current letter, makes B current. B is still in use, so the next search
    // passes it and stops at the freed C.
    void deletingTheNewestLetterStepsBack()
    {
        LabelMap *letters = LabelMap::Instance();
        letters->resetMap();
        for (const char *value : {"1", "2", "3"}) {
            letters->incrementKey();
            letters->setTextMapLabel(QString::fromLatin1(value));
        }
        QCOMPARE(letters->getMapKey(), QStringLiteral("C"));
        letters->clearValueAt(letters->indexToKey(2));
        QCOMPARE(letters->getMapKey(), QStringLiteral("B"));
        QVERIFY(letters->isFree(QStringLiteral("C")));
        // The next measurement takes the freed letter, not one already shown.
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), QStringLiteral("C"));
    }

    void aLetterInUseIsNeverGivenAgain()
    {
        LabelMap *letters = LabelMap::Instance();
        letters->resetMap();
        for (const char *value : {"1", "2", "3"}) {
            letters->incrementKey();
            letters->setTextMapLabel(QString::fromLatin1(value));
        }
        // A is deleted: the current letter follows it and A is taken again...
        letters->clearValueAt(letters->indexToKey(0));
        // The search begins at or before the freed A and not at C; from C it would have gone on to
        // D.
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), QStringLiteral("A"));
        // ... and its value goes to A, not to C, the letter assigned before.
        letters->setTextMapLabel(QStringLiteral("4"));
        QCOMPARE(letters->valueAt(QStringLiteral("A")), QStringLiteral("4"));
        QCOMPARE(letters->valueAt(QStringLiteral("C")), QStringLiteral("3"));
        // The next skips B and C, both still shown.
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), QStringLiteral("D"));
    }

    void theSearchForAFreeLetterWrapsRound()
    {
        LabelMap *letters = LabelMap::Instance();
        fillLetters(letters, QStringLiteral("C"));
        // The result is dropped: the call is made for its effect on the current letter, which has
        // to be Z for the search to run past the end of the alphabet.
        letters->indexToKey(25);
        QCOMPARE(letters->getMapKey(), QStringLiteral("Z"));
        // From Z the search goes on to A and B, both in use, and stops at C, the one letter left
        // free.
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), QStringLiteral("C"));
        letters->setTextMapLabel(QStringLiteral("new"));
        QCOMPARE(letters->valueAt(QStringLiteral("C")), QStringLiteral("new"));
    }

    void lettersStopAtTwentySix()
    {
        LabelMap *letters = LabelMap::Instance();
        fillLetters(letters, QStringLiteral("Z"));
        QVERIFY(letters->hasFreeKey());
        QVERIFY(letters->isFree(QStringLiteral("Z")));
        letters->setValueAt(QStringLiteral("Z"), QStringLiteral("26 mm"));
        QVERIFY(!letters->hasFreeKey());
        QVERIFY(!letters->isFree(QStringLiteral("Z")));
        // A key outside A to Z is reported as not free, so it can never be handed out.
        QVERIFY(!letters->isFree(QStringLiteral("AA")));
        // With all letters taken incrementKey() leaves the current one as it is. This is compared
        // before the indexToKey() calls below, since those can change the current letter.
        const QString before = letters->getMapKey();
        letters->incrementKey();
        QCOMPARE(letters->getMapKey(), before);
        QCOMPARE(letters->indexToKey(25), QStringLiteral("Z"));
        // Indexes past 25 are held at Z, so an oversized index still gives a valid key.
        QCOMPARE(letters->indexToKey(26), QStringLiteral("Z"));
        QCOMPARE(letters->indexToKey(1000), QStringLiteral("Z"));
        QCOMPARE(LabelMap::keyToIndex(QStringLiteral("Z")), 25);
    }
};

// Creates the application object that widgets and fonts need and runs the private slots. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestValueBox)
#include "tst_valuebox.moc"
