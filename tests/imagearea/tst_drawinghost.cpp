// The drawing host: beginning, selecting, routing keys and pointer moves,
// committing, removing and clearing drawings, and the order they paint in.
#include "ImageAreaTest.h"

#include "ClinicDrawing.h"
#include "DistanceDrawing.h"
#include "GuideDrawing.h"
#include "KeyContainer.h"
#include "LabelMap.h"
#include "OemConfig.h"
#include "ProbeDrawing.h"
#include "Settings.h"
#include "StdoutCapture.h"
#include "TextDrawing.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "ZoomDrawing.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTest>

namespace {
using S = Cfg_Settings;
} // namespace

// The four persistent overlays are begun once and live through all tests, while cleanup() empties
// only the user list. A test that enables or shows an overlay therefore has to switch it off
// itself. The host owns the marks it begins, so a Mark pointer must not be followed after the host
// has removed or cleared it.
class TestDrawingHost : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    VideoPane *m_pane = nullptr;

    VideoPaneDrawing &host() { return m_pane->drawing; }

    // Three committed marks, none selected.
    QList<Mark *> threeMarks()
    {
        QList<Mark *> marks;
        for (int i = 0; i < 3; ++i) {
            // beginDrawing() starts at the pointer, so the pointer is placed first. The marks
            // stand at x 50, 90 and 130; being 20 wide, they do not overlap.
            QCursor::setPos(m_pane->mapToGlobal(QPoint(50 + 40 * i, 50)));
            marks << host().beginDrawing<Mark>(false);
            // Committing through the host also drops the selection, so the next mark is begun with
            // nothing to return to.
            host().commitDrawing();
        }
        return marks;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_pane = showPane();
        // The order here is the order of persistentDrawings(), which
        // persistentOverlaysStartUnselected() checks by position.
        host().beginDrawing<GuideDrawing>(true);
        host().beginDrawing<ZoomDrawing>(true);
        host().beginDrawing<ProbeDrawing>(true);
        host().beginDrawing<ClinicDrawing>(true);
    }

    // Deletes the user drawings and resets the selected index to -1; the persistent overlays stay.
    void cleanup() { host().clearAllDrawings(); }

    void persistentOverlaysStartUnselected()
    {
        const QList<Drawing *> &persistent = host().persistentDrawings();
        QCOMPARE(persistent.size(), 4);
        QVERIFY(dynamic_cast<GuideDrawing *>(persistent.at(0)));
        QVERIFY(dynamic_cast<ZoomDrawing *>(persistent.at(1)));
        QVERIFY(dynamic_cast<ProbeDrawing *>(persistent.at(2)));
        QVERIFY(dynamic_cast<ClinicDrawing *>(persistent.at(3)));
        QCOMPARE(host().selectedDrawing(), nullptr);
        QCOMPARE(host().findDrawing<ZoomDrawing>(), persistent.at(1));
        // Asking for the base type matches drawings of every kind. The user list is empty here, so
        // the four overlays are all it finds.
        QCOMPARE(host().findDrawings<Drawing>().size(), 4);
    }

    void beginDrawingStartsAtThePointerAndSelects()
    {
        // The mode must be B+M before the mark begins, and the pointer 10 pixels above the bottom
        // puts it in the lower strip.
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B+M"));
        QCursor::setPos(m_pane->mapToGlobal(QPoint(30, m_pane->height() - 10)));
        Mark *mark = host().beginDrawing<Mark>(false);
        // Put back at once because cleanup() does not restore the mode. The side checked next was
        // settled when the mark began and stays.
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
        QCOMPARE(mark->side(), int(Drawing::LowerStrip));
        QCOMPARE(host().selectedDrawing(), mark);
        QVERIFY(host().drawingInProgress());
        QCOMPARE(m_pane->activeCursor().shape(), Qt::CrossCursor);
        QCOMPARE(host().userDrawings(), QList<Drawing *>{mark});
    }

    void selectByIndexKeepsAnIndexWhereNoDrawingStands()
    {
        threeMarks();
        // With three marks, 7 is past the end. The host keeps the index all the same, and
        // drawingInProgress() answers true although selectedDrawing() is null.
        host().selectDrawing(7);
        QCOMPARE(host().selectedIndex(), 7);
        QCOMPARE(host().selectedDrawing(), nullptr);
        QVERIFY(host().drawingInProgress());
        QCOMPARE(m_pane->activeCursor().shape(), Qt::ArrowCursor);
    }

    void selectByIndexWarnsOfAStraySelection()
    {
        QList<Mark *> marks = threeMarks();
        host().selectDrawing(0);
        // A drawing marked selected behind the host's back.
        marks.at(2)->setSelected(true);
        // Capturing starts only now, so that the log holds what this one selection prints.
        StdoutCapture capture;
        host().selectDrawing(1);
        const QByteArray log = capture.text();
        // The text is matched exactly, including "0but". The 0 is the index the host held, and #2
        // is the mark whose own flag disagreed with it.
        QVERIFY2(log.contains("updated drawing selection, and m_selectedDrawing was 0but found drawing #2 (Mark) "
                              "with selected set true"),
            log.constData());
        // Besides warning, the host clears the stray flag, so that one drawing at most is marked
        // selected.
        QVERIFY(!marks.at(2)->selected());
        QCOMPARE(host().selectedDrawing(), marks.at(1));
    }

    void returnWithNothingSelectedSelectsButIsNotUsed()
    {
        QList<Mark *> marks = threeMarks();
        QCOMPARE(host().selectedDrawing(), nullptr);
        // False although the press did something: it selected the first mark but was not passed on
        // to it, so the mark's key list is still empty.
        QVERIFY(!host().keyPress(KeyContainer::Key_Select, 1));
        QCOMPARE(host().selectedDrawing(), marks.first());
        QVERIFY(marks.first()->keys.isEmpty());
        // Once selected, Return reaches it.
        QVERIFY(host().keyPress(KeyContainer::Key_Select, 1));
        QCOMPARE(marks.first()->keys, QList<int>{KeyContainer::Key_Select});
    }

    void arrowsGoOnlyToADrawingThatStealsThePointer()
    {
        // A newly begun drawing steals the pointer, so the arrow reaches it. Once the flag is off,
        // the same key is refused although the mark is still selected. Key_Select has no such
        // condition, as the committed mark in the test above shows.
        Mark *mark = host().beginDrawing<Mark>(false);
        QVERIFY(host().keyPress(Qt::Key_Left, 3));
        QCOMPARE(mark->keys, QList<int>{Qt::Key_Left});
        mark->setStealMousePointer(false);
        QVERIFY(!host().keyPress(Qt::Key_Left, 3));
        QCOMPARE(mark->keys.size(), 1);
    }

    void pointerMovesTheSelectedDrawing()
    {
        Mark *mark = host().beginDrawing<Mark>(false);
        // The event carries the same point twice, in pane and in global coordinates; the end point
        // is compared in the pane's.
        QMouseEvent move(QEvent::MouseMove, QPointF(70, 80), m_pane->mapToGlobal(QPointF(70, 80)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QVERIFY(host().mouseMoveEvent(&move));
        QCOMPARE(mark->endPoint(), QPoint(70, 80));
        host().commitDrawing();
        // The commit left nothing selected, so the same event now has no taker.
        QVERIFY(!host().mouseMoveEvent(&move));
    }

    void commitFinishesTheLastUserDrawing()
    {
        QList<Mark *> marks = threeMarks();
        host().selectDrawing(0);
        // Makes the last mark look unfinished again while the first is the selected one, so the
        // test can see which of them the commit reaches.
        marks.at(2)->setStealMousePointer(true);
        host().commitDrawing();
        // The last one is committed, whichever is selected.
        QVERIFY(!marks.at(2)->stealMousePointer());
        QCOMPARE(host().selectedIndex(), -1);
        QVERIFY(!host().drawingInProgress());
        QCOMPARE(host().userDrawings().size(), 3);
    }

    void refusedCommitDeletesTheDrawing()
    {
        Mark *mark = host().beginDrawing<Mark>(false);
        mark->refuseCommit = true;
        // A QPointer turns null when its object is deleted, which shows the deletion without
        // touching the freed mark.
        const QPointer<Mark> guard(mark);
        host().commitDrawing();
        QVERIFY(guard.isNull());
        QVERIFY(host().userDrawings().isEmpty());
        // Nothing in progress: nothing to commit.
        Mark *next = host().beginDrawing<Mark>(false);
        host().commitDrawing();
        // Set only after the mark was committed. If the second commit still reached it, the
        // refusal would delete it and the list would be empty instead of holding one.
        next->refuseCommit = true;
        host().commitDrawing();
        QCOMPARE(host().userDrawings().size(), 1);
    }

    void removingTheSelectedDrawingLeavesNoneSelected()
    {
        QList<Mark *> marks = threeMarks();
        host().selectDrawing(marks.at(0));
        // Selected while the first mark was selected, the third remembers it as the drawing to
        // return to. Removal ignores that link and leaves nothing selected; stopDrawing() is the
        // call that follows it.
        host().selectDrawing(marks.at(2));
        QCOMPARE(marks.at(2)->returnToDrawing(), marks.at(0));
        host().removeDrawing(marks.at(2));
        QCOMPARE(host().selectedDrawing(), nullptr);
        QCOMPARE(host().selectedIndex(), -1);
        QCOMPARE(m_pane->activeCursor().shape(), Qt::ArrowCursor);
    }

    void removingAnotherDrawingKeepsTheSelection()
    {
        QList<Mark *> marks = threeMarks();
        host().selectDrawing(marks.at(2));
        host().removeDrawing(marks.at(0));
        QCOMPARE(host().selectedDrawing(), marks.at(2));
        // The selection follows the drawing, not the number: with the mark at 0 gone, the selected
        // one moves from index 2 to 1.
        QCOMPARE(host().selectedIndex(), 1);
        Mark stranger(m_pane, QPoint(1, 1));
        host().removeDrawing(&stranger); // in neither list: nothing happens
        QCOMPARE(host().userDrawings().size(), 2);
    }

    void stopDrawingReturnsToTheDrawingItWasBegunFrom()
    {
        QList<Mark *> marks = threeMarks();
        host().selectDrawing(marks.at(1));
        // Begun while the second mark was selected, so that is where stopDrawing() returns.
        Mark *fresh = host().beginDrawing<Mark>(false);
        host().stopDrawing();
        // The pointer is only compared here, never followed, as the drawing has been taken out of
        // the host.
        QVERIFY(!host().userDrawings().contains(fresh));
        QCOMPARE(host().selectedDrawing(), marks.at(1));
        host().selectDrawing(-1);
        // With nothing selected there is nothing to stop, and the index stays at -1.
        host().stopDrawing();
        QCOMPARE(host().selectedIndex(), -1);
    }

    void clearSelectedLeavesAPersistentDrawingAlone()
    {
        threeMarks();
        ZoomDrawing *zoom = host().findDrawing<ZoomDrawing>();
        // enable() also selects the zoom box, which makes a persistent drawing the target of
        // clearSelectedDrawing().
        zoom->enable();
        QCOMPARE(host().selectedDrawing(), zoom);
        host().clearSelectedDrawing();
        QCOMPARE(host().persistentDrawings().size(), 4);
        QCOMPARE(host().userDrawings().size(), 3);
        // cleanup() leaves overlays as they are, so the box is switched off here.
        zoom->disable(false);

        host().selectDrawing(-1);
        StdoutCapture capture;
        host().clearSelectedDrawing();
        QVERIFY(capture.text().contains("Not clearing invalid selected drawing -1"));
        QCOMPARE(host().userDrawings().size(), 3);
    }

    void clearSelectedSelectsTheNextInItsPlace_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("selectedAfter");
        // Of marks 0, 1, 2 the first is cleared. The second moves to index 0, and the selection
        // stays at that index.
        QTest::newRow("first: the next moves in") << 0 << 0;
        // Index 2 no longer exists in a list of two, so the selection falls back to 1.
        QTest::newRow("last: the new last") << 2 << 1;
    }

    void clearSelectedSelectsTheNextInItsPlace()
    {
        QFETCH(int, index);
        QFETCH(int, selectedAfter);
        QList<Mark *> marks = threeMarks();
        host().selectDrawing(index);
        host().clearSelectedDrawing();
        // Drops the cleared mark from the local list too, so its positions match the host's and
        // its dead pointer is not used.
        marks.removeAt(index);
        QCOMPARE(host().selectedDrawing(), marks.at(selectedAfter));
    }

    // On models with the measurement panel the letters follow the drawings:
    // clearing drawing i frees its letter, clearing all resets them.
    void lettersFollowClearedDrawings()
    {
        if (!OemConfig::Instance()->hasLumoSideBar())
            QSKIP("no measurement panel on this model");
        LabelMap *letters = LabelMap::Instance();
        // The map is a single shared instance, so letters taken earlier have to be freed before A
        // can be expected.
        letters->resetMap();
        // An annotation, then distances A and B: the list positions (0, 1, 2)
        // are not the letters' positions.
        QCursor::setPos(m_pane->mapToGlobal(QPoint(50, 30)));
        // The annotation takes list position 0 but no letter, which pushes the distances to
        // positions 1 and 2 while their letters are A and B.
        auto *note = host().beginDrawing<TextDrawing>(false);
        note->setText(QStringLiteral("NOTE"));
        host().commitDrawing();
        QList<DistanceDrawing *> distances;
        for (int i = 0; i < 2; ++i) {
            QCursor::setPos(m_pane->mapToGlobal(QPoint(50, 80 + 40 * i)));
            distances << host().beginDrawing<DistanceDrawing>(false);
            host().commitDrawing();
            // What the caliper's first paint writes.
            letters->setValueAt(distances.last()->letter(), QStringLiteral("%1.0 cm").arg(i + 1));
        }
        QCOMPARE(distances.at(0)->letter(), QStringLiteral("A"));
        QCOMPARE(distances.at(1)->letter(), QStringLiteral("B"));
        // List position 2 is distance B. Counted as a letter position, 2 would be C, and B would
        // wrongly stay taken.
        host().selectDrawing(2);
        host().clearSelectedDrawing();
        // B's own letter is freed, not the letter of its list position (C).
        QCOMPARE(letters->valueAt(QStringLiteral("A")), QStringLiteral("1.0 cm"));
        QVERIFY(letters->isFree(QStringLiteral("B")));
        // The freed letter is taken again by the next measurement.
        QCursor::setPos(m_pane->mapToGlobal(QPoint(50, 200)));
        // A still has its value, so B is the first free letter.
        QCOMPARE(host().beginDrawing<DistanceDrawing>(false)->letter(), QStringLiteral("B"));
        host().clearAllDrawings();
        QVERIFY(letters->valueAt(QStringLiteral("A")).isEmpty());
        QCOMPARE(letters->getMapKey(), QStringLiteral("A"));
    }

    void selectionStepsRoundTheUserList()
    {
        QList<Mark *> marks = threeMarks();
        host().selectDrawing(0);
        // The steps wrap at both ends of the user list: back from 0 goes to 2, forward from 2 to
        // 0, then on to 1. The persistent overlays are not visited.
        host().selectPrevDrawing();
        QCOMPARE(host().selectedDrawing(), marks.at(2));
        host().selectNextDrawing();
        QCOMPARE(host().selectedDrawing(), marks.at(0));
        host().selectNextDrawing();
        QCOMPARE(host().selectedDrawing(), marks.at(1));
    }

    void clearAllDeletesUserDrawingsAndWritesNoSetting()
    {
        QList<Mark *> marks = threeMarks();
        host().selectDrawing(1);
        // Earlier messages are forgotten, so a CFG_MSG_SET found below could only come from
        // clearing.
        m_unit.clearReceived();
        host().clearAllDrawings();
        QVERIFY(host().userDrawings().isEmpty());
        QCOMPARE(host().persistentDrawings().size(), 4);
        QCOMPARE(host().selectedIndex(), -1);
        QVERIFY(!m_unit.controlManager().receivedKinds().contains(Ctl_MsgTypes::CFG_MSG_SET));
    }

    void swapEndPointsMovesThePointerToTheNewEnd()
    {
        QCursor::setPos(m_pane->mapToGlobal(QPoint(40, 40)));
        Mark *mark = host().beginDrawing<Mark>(false);
        QMouseEvent move(QEvent::MouseMove, QPointF(90, 70), m_pane->mapToGlobal(QPointF(90, 70)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        host().mouseMoveEvent(&move);
        const QPoint start = mark->startPoint();
        // The mark runs from about (40, 40) to (90, 70). After the swap its end is the old start,
        // and the pointer is put there, so the next pointer move continues from the new end
        // instead of making it jump.
        host().swapEndPoints();
        QCOMPARE(mark->startPoint(), QPoint(90, 70));
        QCOMPARE(mark->endPoint(), start);
        QCOMPARE(QCursor::pos(), m_pane->mapToGlobal(start));
    }

    void bannerPaintsOverAUserDrawing()
    {
        // The mark is left uncommitted on purpose: while selected it is painted in plain blue, the
        // colour looked for in the middle of the pane.
        QCursor::setPos(m_pane->mapToGlobal(QPoint(m_pane->width() / 2, m_pane->height() / 2)));
        host().beginDrawing<Mark>(false);
        ProbeDrawing *banner = host().findDrawing<ProbeDrawing>();
        QImage before = renderPane();
        const QPoint middle(Veltrin::UltraSoundWidth() / 2, Veltrin::UltraSoundHeight() / 2);
        QCOMPARE(QColor::fromRgba(before.pixel(middle)), QColor(0, 0, 255));
        banner->setSize(600, 120);
        banner->setText(QString()); // no glyph over the middle
        banner->setVisible(true);
        const QImage after = renderPane();
        // The banner outlives this test, so it is hidden before the comparison, which would return
        // early on failure.
        banner->setVisible(false);
        QCOMPARE(QColor::fromRgba(after.pixel(middle)), QColor(0, 0, 0));
    }
};

QTEST_MAIN(TestDrawingHost)
#include "tst_drawinghost.moc"
