// The pointer on the front end's own screen (not offscreen): composed into
// the screen image in the shape of the pane under it, moved by
// QCursor::setPos with the move delivered to the pane, reported in the
// redrawn region, and gone from the screen image once the pane hides it.
#include "ImageAreaTest.h"
#include "ModelScreenMain.h"
#include "ScreenSettle.h"

#include "Veltrin.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"
#include "VideoPane.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QtPlugin>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
// Counts the pointer moves that reach a widget.
class MoveCounter : public QObject
{
public:
    QList<QPoint> moves;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            moves << static_cast<QMouseEvent *>(event)->position().toPoint();
        return false;
    }
};

// Pixels of the screen image within rect that differ from the same screen
// drawn without the pointer.
int pointerPixels(const QImage &with, const QImage &without, const QRect &rect)
{
    int differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            differing += with.pixel(x, y) != without.pixel(x, y);
    }
    return differing;
}
} // namespace

class TestPointer : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    VideoPane *m_pane = nullptr;
    VeltrinFbScreen *m_screen = nullptr;
    // The screen before the pointer ever showed.
    QImage m_bare;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_screen = VeltrinFbScreen::primary();
        QVERIFY(m_screen);
        m_pane = showPane();
        QVERIFY(settleScreen());
        m_bare = m_screen->image().copy();
    }

    void startsAtTheCentreUnshown()
    {
        QCOMPARE(QCursor::pos(), QPoint(Veltrin::getScreenWidth() / 2, Veltrin::getScreenHeight() / 2));
        QVERIFY(!m_screen->pointer()->isShown());
    }

    void setPosMovesTheComposedCrossAndReachesThePane()
    {
        const QImage bare = m_screen->image().copy();
        MoveCounter counter;
        m_pane->installEventFilter(&counter);
        m_pane->SetActiveCursor(QCursor(Qt::CrossCursor));
        QList<QRegion> redrawn;
        const auto connection = connect(
            m_screen, &VeltrinFbScreen::frameBufferUpdated, [&redrawn](const QRegion &region) { redrawn << region; });

        const QPoint first = m_pane->mapToGlobal(QPoint(100, 100));
        QCursor::setPos(first);
        QCOMPARE(QCursor::pos(), first);
        QTRY_VERIFY(!counter.moves.isEmpty());
        QCOMPARE(counter.moves.last(), QPoint(100, 100));
        QVERIFY(settleScreen());
        QTRY_VERIFY(m_screen->pointer()->isShown());
        QVERIFY(m_screen->pointer()->area().contains(first));
        QImage composed = m_screen->image().copy();
        QVERIFY(savePicture(composed, QStringLiteral("pointer_cross")));
        const QRect crossArea(first - QPoint(9, 9), QSize(19, 19));
        QVERIFY(pointerPixels(composed, bare, crossArea) > 40);
        // The cross's arms, white in the middle.
        QCOMPARE(QColor::fromRgba(composed.pixel(first + QPoint(6, 0))), QColor(Qt::white));
        QCOMPARE(QColor::fromRgba(composed.pixel(first + QPoint(0, -6))), QColor(Qt::white));
        QRegion all;
        for (const QRegion &region : std::as_const(redrawn))
            all += region;
        QVERIFY(all.contains(first));

        // Moved on: the old place is redrawn without it.
        redrawn.clear();
        const QPoint second = m_pane->mapToGlobal(QPoint(300, 200));
        QCursor::setPos(second);
        QTRY_COMPARE(counter.moves.last(), QPoint(300, 200));
        QVERIFY(settleScreen());
        composed = m_screen->image().copy();
        QCOMPARE(pointerPixels(composed, bare, crossArea), 0);
        QVERIFY(pointerPixels(composed, bare, QRect(second - QPoint(9, 9), QSize(19, 19))) > 40);
        all = QRegion();
        for (const QRegion &region : std::as_const(redrawn))
            all += region;
        QVERIFY(all.contains(first));
        QVERIFY(all.contains(second));
        // Small regions: the pointer's places, not the screen.
        QVERIFY(all.boundingRect().width() < Veltrin::getScreenWidth());
        disconnect(connection);
        m_pane->removeEventFilter(&counter);
    }

    void arrowShapeIsDrawn()
    {
        const QImage bare = m_screen->image().copy();
        m_pane->SetActiveCursor(QCursor(Qt::ArrowCursor));
        QVERIFY(settleScreen());
        const QImage composed = m_screen->image().copy();
        const QPoint at = QCursor::pos();
        QVERIFY(savePicture(composed, QStringLiteral("pointer_arrow")));
        QVERIFY(pointerPixels(composed, bare, QRect(at, QSize(14, 21))) > 30);
        QCOMPARE(QColor::fromRgba(composed.pixel(at + QPoint(2, 6))), QColor(Qt::white));
    }

    void hideCursorLeavesNoPointerInTheScreenImage()
    {
        m_pane->SetActiveCursor(QCursor(Qt::CrossCursor));
        QVERIFY(settleScreen());
        QVERIFY(m_screen->pointer()->isShown());
        const QPoint at = QCursor::pos();
        m_pane->HideCursor();
        // At once, without waiting for the event loop.
        QVERIFY(!m_screen->pointer()->isShown());
        const QImage composed = m_screen->image().copy();
        QVERIFY(savePicture(composed, QStringLiteral("pointer_hidden")));
        // The screen shows what the windows show, as before the pointer
        // ever came.
        QCOMPARE(pointerPixels(composed, m_bare, QRect(at - QPoint(20, 20), QSize(41, 41))), 0);
    }

    // Whatever shape the window under the pointer shows (the arrow, where a
    // window over the image set none), HideCursor takes it off the screen at
    // once: the next capture holds no pointer.
    void hideCursorTakesOffTheShapeOfAnyWindow()
    {
        const QPoint at = m_pane->mapToGlobal(QPoint(250, 180));
        QCursor::setPos(at);
        QVERIFY(settleScreen());
        QWidget cover(nullptr, Qt::FramelessWindowHint);
        cover.setGeometry(QRect(at - QPoint(50, 50), QSize(100, 100)));
        cover.show();
        QVERIFY(settleScreen());
        QCOMPARE(m_screen->pointer()->shownShape(), Qt::ArrowCursor);
        const QImage withPointer = m_screen->image().copy();

        m_pane->HideCursor();
        QCOMPARE(m_screen->pointer()->shownShape(), Qt::BlankCursor);
        QVERIFY(settleScreen());
        const QImage composed = m_screen->image().copy();
        // The arrow's pixels are the cover's again.
        QVERIFY(pointerPixels(withPointer, composed, QRect(at, QSize(14, 21))) > 30);
        QCOMPARE(QColor::fromRgba(composed.pixel(at + QPoint(2, 6))),
            QColor::fromRgba(composed.pixel(at - QPoint(20, 20))));
    }

    // A drawing that gives the pointer back shows the arrow, which leaves
    // the screen after the idle time, as it does after a move: when the
    // drawing's selection ends (a measurement saved), when it is removed
    // while selected (the colour box, as colour Doppler is left) and when it
    // stops stealing the pointer.
    void anArrowGivenBackGoesWhenIdle_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("selection ended") << "deselect";
        QTest::newRow("removed while selected") << "remove";
        QTest::newRow("stealing ended") << "steal";
    }
    void anArrowGivenBackGoesWhenIdle()
    {
        QFETCH(QString, ending);
        // Only stops a hang: the idle time is far shorter.
        constexpr int idleWaitMs = 10 * VideoPane::kInactivityMs;
        VideoPaneDrawing &host = m_pane->drawing;
        auto *idle = m_pane->findChild<QTimer *>();
        QVERIFY(idle);
        QCursor::setPos(m_pane->mapToGlobal(QPoint(200, 150)));
        QVERIFY(settleScreen());
        Mark *mark = host.beginDrawing<Mark>(ending == QLatin1String("remove"));
        QCOMPARE(host.selectedDrawing(), mark);
        if (ending == QLatin1String("steal"))
            mark->setStealMousePointer(true);
        // The move's idle time has passed: what shows now (the cross, or
        // nothing while the drawing steals the pointer) stays.
        QTRY_VERIFY_WITH_TIMEOUT(!idle->isActive(), idleWaitMs);

        if (ending == QLatin1String("deselect"))
            host.selectDrawing(-1);
        else if (ending == QLatin1String("remove"))
            host.removeDrawing(mark);
        else
            mark->setStealMousePointer(false);
        QCOMPARE(m_pane->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(settleScreen());
        QVERIFY(m_screen->pointer()->isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->pointer()->isShown(), idleWaitMs);
        host.clearAllDrawings();
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestPointer, QApplication)

#include "tst_pointer.moc"
