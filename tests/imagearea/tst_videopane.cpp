// The video pane: the select key of a click, the live-location bar of the
// dual view, the focus location, the pointer while idle, and pointer moves
// withheld while a dialog has the keys.
#include "ImageAreaTest.h"

#include "Catchup.h"

#include "ButtonBar.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "OemConfig.h"
#include "Settings.h"
#include "SmartDialog.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {
using S = Cfg_Settings;

// Records the key events that reach the main window.
class KeyRecorder : public QObject
{
public:
    // Pairs stand in order of arrival, which lets a test tell a press followed by a release from
    // the reverse.
    QList<QPair<QEvent::Type, int>> keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees an event once for each object it is
        // delivered to. Counting only deliveries to the main window keeps one key from being
        // recorded several times.
        if (watched == MainWindow::Instance()
            && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
            keys << qMakePair(event->type(), static_cast<QKeyEvent *>(event)->key());
        // Returning false lets the event go on to its receiver, so recording does not change what
        // the click does.
        return false;
    }
};

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    // Starts at zero with each counter, so the count covers only the time since the filter was
    // installed.
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint and 0 for anything else. The watched object is not
        // checked, so the filter belongs on the one widget to be counted, not on the application.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The smallest dialog that serves the purpose: one edit field, installed over the pane to see what
// it withholds meanwhile.
class NoteDialog : public SmartDialog
{
public:
    NoteDialog() : SmartDialog(QStringLiteral("Note"))
    {
        AddField(new LineEditField(QStringLiteral("Note:"), QString()));
    }
};
} // namespace

// The test functions share one running front end and one pane. Those that change the view mode,
// the focus or the pointer shape set them back at the end, because the next function starts from
// what is left.
class TestVideoPane : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    VideoPane *m_pane = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, Qt Test runs none of the test functions, so none of them meets a null
        // m_pane.
        QVERIFY(m_unit.start());
        m_pane = showPane();
    }

    void leftClickIsOneSelectKey_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("events");
        // Two events are one press and one release; the other buttons must give none at all.
        QTest::newRow("left") << int(Qt::LeftButton) << 2;
        QTest::newRow("right") << int(Qt::RightButton) << 0;
        QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
    }

    void leftClickIsOneSelectKey()
    {
        QFETCH(int, button);
        QFETCH(int, events);
        KeyRecorder recorder;
        qApp->installEventFilter(&recorder);
        QTest::mouseClick(m_pane, Qt::MouseButton(button), Qt::NoModifier, QPoint(20, 20));
        // The passes of the event loop deliver keys that were posted rather than sent, and give a
        // stray key from the right or middle button time to show up before the count.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&recorder);
        // A wrong count ends the function here, so the indexes 0 and 1 below are within the list.
        QCOMPARE(recorder.keys.size(), events);
        if (events) {
            QCOMPARE(recorder.keys.at(0), qMakePair(QEvent::KeyPress, int(KeyContainer::Key_Select)));
            QCOMPARE(recorder.keys.at(1), qMakePair(QEvent::KeyRelease, int(KeyContainer::Key_Select)));
        }
    }

    void liveLocationBarOnlyInDualViewOutsideFullScreen_data()
    {
        QTest::addColumn<QByteArray>("viewMode");
        QTest::addColumn<QByteArray>("fullscreen");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("barHalf"); // -1: none, 0 left, 1 right
        QTest::newRow("single") << QByteArray("0") << QByteArray("0") << int(QDM_SCREEN_LOCATION_WHOLE) << -1;
        // Same view mode and focus as the next row; only full screen differs, and it alone takes
        // the bar away.
        QTest::newRow("dual, full screen") << QByteArray("1") << QByteArray("1") << int(QDM_SCREEN_LOCATION_LEFT) << -1;
        QTest::newRow("dual, left focus") << QByteArray("1") << QByteArray("0") << int(QDM_SCREEN_LOCATION_LEFT) << 0;
        QTest::newRow("dual, right focus") << QByteArray("1") << QByteArray("0") << int(QDM_SCREEN_LOCATION_RIGHT) << 1;
        // A focus on the whole screen has no half of its own in the dual view; the bar is then
        // expected on the left.
        QTest::newRow("dual, whole focus") << QByteArray("1") << QByteArray("0") << int(QDM_SCREEN_LOCATION_WHOLE) << 0;
    }

    void liveLocationBarOnlyInDualViewOutsideFullScreen()
    {
        QFETCH(QByteArray, viewMode);
        QFETCH(QByteArray, fullscreen);
        QFETCH(int, focus);
        QFETCH(int, barHalf);
        QVERIFY(m_unit.pushValue(S::VIEW_MODE, viewMode));
        QVERIFY(m_unit.pushValue(S::FULLSCREEN, fullscreen));
        // Set after both pushes, so the image is painted with the row's own focus whatever the
        // pushes did to it.
        m_pane->setFocusLocation(Qdm_ScreenLocation_t(focus));
        const QImage image = renderPane();
        const int w = m_pane->width();
        // Both samples lie near the bottom edge, each in the middle of its half: a pane 800 wide
        // is probed at x = 200 and x = 600.
        const int y = m_pane->height() - 4;
        const QColor colour = OemConfig::Instance()->getOemColor();
        const bool left = QColor::fromRgba(image.pixel(w / 4, y)) == colour;
        const bool right = QColor::fromRgba(image.pixel(3 * w / 4, y)) == colour;
        // With barHalf -1 both expectations are false, so these two checks also cover the rows
        // without a bar.
        QCOMPARE(left, barHalf == 0);
        QCOMPARE(right, barHalf == 1);
        // The picture is named after the row: "dual, left focus" gives
        // livelocationbar_dual_left_focus. The comma with its blank is replaced first; otherwise
        // the comma would stay in the name.
        if (barHalf >= 0)
            QVERIFY(savePicture(renderScreen(),
                QStringLiteral("livelocationbar_%1")
                    .arg(QString::fromLatin1(QTest::currentDataTag())
                             .replace(QLatin1String(", "), "_")
                             .replace(QLatin1Char(' '), '_'))));
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_WHOLE);
        QVERIFY(m_unit.pushValue(S::VIEW_MODE, "0"));
        QVERIFY(m_unit.pushValue(S::FULLSCREEN, "0"));
    }

    void liveImageLeavingTheWholeScreenFocusesTheLeftHalf()
    {
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_SCREEN_LOCATION, "2"));
        QCOMPARE(m_pane->focusLocation(), QDM_SCREEN_LOCATION_WHOLE);
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_SCREEN_LOCATION, "1"));
        QCOMPARE(m_pane->focusLocation(), QDM_SCREEN_LOCATION_LEFT);
        // The dual menu moves the focus; the live image moving leaves it.
        m_pane->setFocusLocation(QDM_SCREEN_LOCATION_RIGHT);
        // Going from 1 to 0 never touches the whole screen. A pane that reset the focus on each
        // push would show the left half here.
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_SCREEN_LOCATION, "0"));
        QCOMPARE(m_pane->focusLocation(), QDM_SCREEN_LOCATION_RIGHT);
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_SCREEN_LOCATION, "2"));
        QCOMPARE(m_pane->focusLocation(), QDM_SCREEN_LOCATION_WHOLE);
    }

    void repeatedViewModeRepaintsOnce()
    {
        PaintCounter counter;
        // Paints still pending from earlier work are handled before the counter is installed, so
        // they are not counted.
        QCoreApplication::processEvents();
        m_pane->installEventFilter(&counter);
        QVERIFY(m_unit.pushValue(S::VIEW_MODE, "1"));
        QTRY_COMPARE(counter.paints, 1);
        m_unit.controlManager().setValue(S::VIEW_MODE, "1", true);
        // No second paint: the repeated push has been handled (a later push
        // is in), and a repaint it asked for would have run with what waits
        // now.
        QVERIFY(awaitPushes(m_unit));
        drainEvents();
        QCOMPARE(counter.paints, 1);
        m_pane->removeEventFilter(&counter);
        QVERIFY(m_unit.pushValue(S::VIEW_MODE, "0"));
    }

    void idleCrossStaysIdleArrowGoes_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("idle");
        QTest::newRow("cross") << int(Qt::CrossCursor) << int(Qt::CrossCursor);
        QTest::newRow("arrow") << int(Qt::ArrowCursor) << int(Qt::BlankCursor);
    }

    void idleCrossStaysIdleArrowGoes()
    {
        QFETCH(int, shape);
        QFETCH(int, idle);
        m_pane->SetActiveCursor(QCursor(Qt::CursorShape(shape)));
        m_pane->CursorActivity();
        // findChild returns the first timer it finds below the pane, so these checks rely on that
        // being the inactivity timer.
        auto *timer = m_pane->findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), VideoPane::kInactivityMs);
        QVERIFY(timer->isSingleShot());
        // Called directly instead of waiting kInactivityMs for the timer to fire.
        m_pane->CursorInactivityTimeout();
        QCOMPARE(int(m_pane->cursor().shape()), idle);
        // Activity brings the pointer back.
        m_pane->CursorActivity();
        QCOMPARE(int(m_pane->cursor().shape()), shape);
        m_pane->SetActiveCursor(QCursor(Qt::ArrowCursor));
    }

    void hideCursorBlanksThePointerAtOnce()
    {
        m_pane->SetActiveCursor(QCursor(Qt::CrossCursor));
        m_pane->HideCursor();
        QCOMPARE(m_pane->cursor().shape(), Qt::BlankCursor);
        // Hiding changes only the pointer shown. The active shape is kept, so later activity can
        // bring it back.
        QCOMPARE(m_pane->activeCursor().shape(), Qt::CrossCursor);
        m_pane->SetActiveCursor(QCursor(Qt::ArrowCursor));
    }

    void pointerMovesWithheldUnderADialog()
    {
        VideoPaneDrawing &host = m_pane->drawing;
        // A known start away from (60, 50) makes the following move a real change of position.
        QCursor::setPos(m_pane->mapToGlobal(QPoint(30, 30)));
        Mark *mark = host.beginDrawing<Mark>(false);
        QTest::mouseMove(m_pane, QPoint(60, 50));
        QTRY_COMPARE(mark->endPoint(), QPoint(60, 50));

        auto *dialog = new NoteDialog;
        QVERIFY(dialog->Install(-1, false));
        // The pointer is blank from here, so finding the active shape below proves that the
        // withheld move still counted as activity.
        m_pane->HideCursor();
        // Built by hand and sent straight to the pane, the same event serves with and without the
        // dialog; only the dialog can account for the different results.
        QMouseEvent move(QEvent::MouseMove, QPointF(90, 70), m_pane->mapToGlobal(QPointF(90, 70)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pane, &move);
        QCOMPARE(mark->endPoint(), QPoint(60, 50));
        // The pointer still shows and its timer restarts.
        QCOMPARE(m_pane->cursor().shape(), m_pane->activeCursor().shape());
        QVERIFY(m_pane->findChild<QTimer *>()->isActive());
        // Under a dialog the overlays take the model's colour, not the
        // selected blue.
        QCOMPARE(Drawing::getDopplerPen(true, true).color(), OemConfig::Instance()->getOemColor());
        // Deleted at once, not later, so the checks that follow already run without a dialog.
        delete dialog;
        QCOMPARE(Drawing::getDopplerPen(true, true).color(), Drawing::SelectedColor());
        QCoreApplication::sendEvent(m_pane, &move);
        // The move ignored before now takes the mark's end from (60, 50) to (90, 70).
        QCOMPARE(mark->endPoint(), QPoint(90, 70));
        host.clearAllDrawings();
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(TestVideoPane)
#include "tst_videopane.moc"
