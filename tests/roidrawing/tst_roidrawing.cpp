// The colour box of the colour and power Doppler modes: snapping and stepping
// its edges on the live step grid, the keys (whole steps) and the pointer
// (quarter steps), resizing, Return, steering on a flipped image, keeping the
// box in the image, freezing, the image not there yet, and the one delayed
// write of its edges followed by the region request.
#include "ImageAreaTest.h"

#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "KeyContainer.h"
#include "RequestText.h"
#include "RoiDrawing.h"
#include "Settings.h"
#include "StdoutCapture.h"
#include "StretchedDelay.h"
#include "Veltrin.h"
#include "VideoPane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

// The image area the box is laid on, in screen pixels: 400 by 300, so that a
// quarter of a 10,000 step is one pixel across.
constexpr int kX1 = 100;
constexpr int kY1 = 60;
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kStep = 10000;

QByteArray number(int value)
{
    return QByteArray::number(value);
}

const S::SettingId kEdgeIds[] = {S::P1_ROI, S::P2_ROI, S::R1_ROI, S::R2_ROI};
} // namespace

Q_DECLARE_METATYPE(RoiEdges)

char *toString(const RoiEdges &edges)
{
    return qstrdup(qPrintable(QStringLiteral("left %1, top %2, right %3, bottom %4")
                                  .arg(edges.left)
                                  .arg(edges.top)
                                  .arg(edges.right)
                                  .arg(edges.bottom)));
}

class TestRoiDrawing : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    VideoPane *m_pane = nullptr;
    RoiDrawing *m_box = nullptr;

    VideoPaneDrawing &host() { return m_pane->drawing; }

    bool setValue(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }

    void imageArea(int x1, int y1, int x2, int y2)
    {
        QVERIFY(setValue(S::ULTRASOUND_X1, number(x1)));
        QVERIFY(setValue(S::ULTRASOUND_Y1, number(y1)));
        QVERIFY(setValue(S::ULTRASOUND_X2, number(x2)));
        QVERIFY(setValue(S::ULTRASOUND_Y2, number(y2)));
    }

    void standardArea() { imageArea(kX1, kY1, kX1 + kWidth - 1, kY1 + kHeight - 1); }

    // Every edge on a grid of step over the whole image.
    void grid(int step, int minimum = 0, int maximum = 1000000)
    {
        for (S::SettingId id : kEdgeIds) {
            const S::SettingLimits live = Settings::limits(id);
            if (live.minimum() != minimum || live.maximum() != maximum || live.step() != step || !live.enabled())
                QVERIFY(m_unit.pushLimits(id, minimum, maximum, step));
        }
    }

    // A new box of the shape over edges stored as given, taking the keys.
    void freshBox(RoiDrawing::RoiShape shape, const RoiEdges &edges)
    {
        if (m_box)
            host().removeDrawing(m_box);
        QVERIFY(setValue(S::P1_ROI, number(edges.left)));
        QVERIFY(setValue(S::P2_ROI, number(edges.right)));
        QVERIFY(setValue(S::R1_ROI, number(edges.top)));
        QVERIFY(setValue(S::R2_ROI, number(edges.bottom)));
        m_box = host().beginDrawing<RoiDrawing>(true);
        m_box->setShape(shape);
        QCOMPARE(host().selectedDrawing(), m_box);
    }

    void mouseMove(const QPoint &at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), m_pane->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        m_box->mouseMoveEvent(&move);
    }

    QRectF area() const { return m_box->ultrasoundImageArea(); }

    // The screen over a black display with the image area in dark grey, so
    // that the picture shows the box against the geometry it is laid on.
    QImage overImage()
    {
        const QImage screen = renderScreen();
        QImage picture(screen.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        const QPoint paneAt = m_pane->mapTo(m_pane->window(), QPoint(0, 0));
        painter.fillRect(area().translated(paneAt), QColor(60, 60, 60));
        painter.drawImage(0, 0, screen);
        return picture;
    }

    // The writes of the edges and the region requests received, in order, as
    // "P1_ROI=value/format" and "ROI l r t b".
    QStringList boxTraffic()
    {
        m_unit.sync();
        QStringList traffic;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type == T::CTL_MSG_SET_ROI) {
                const auto words = A::decode<A::Roi>(message).words;
                traffic << QStringLiteral("ROI %1 %2 %3 %4").arg(words[0]).arg(words[1]).arg(words[2]).arg(words[3]);
                continue;
            }
            if (message.type != T::CFG_MSG_SET)
                continue;
            const A::SettingWrite write = A::decode<A::SettingWrite>(message);
            if (std::find(std::begin(kEdgeIds), std::end(kEdgeIds), write.id) == std::end(kEdgeIds))
                continue;
            traffic << writeText(write);
        }
        return traffic;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_pane = showPane();
        QVERIFY(m_unit.pushValue(S::SCAN_DIRECTION, "0"));
        QVERIFY(m_unit.pushValue(S::STEER, "0"));
        standardArea();
        grid(kStep);
    }

    void init()
    {
        QVERIFY(setValue(S::SCAN_DIRECTION, "0"));
        QVERIFY(setValue(S::STEER, "0"));
        QVERIFY(setValue(S::SCANNING_FROZEN, "0"));
        grid(kStep);
        freshBox(RoiDrawing::Rectangle, {300000, 300000, 500000, 500000});
    }

    void snapOntoTheGrid_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("snapped");
        QTest::newRow("just below half a step: down") << 0 << 1000000 << 10000 << 304999 << 300000;
        QTest::newRow("half a step: up") << 0 << 1000000 << 10000 << 305000 << 310000;
        QTest::newRow("above the maximum") << 0 << 1000000 << 10000 << 1000004 << 1000000;
        QTest::newRow("below the minimum") << 100000 << 800000 << 4167 << 3 << 100000;
        QTest::newRow("the catalogue's grid") << 100000 << 800000 << 4167 << 400000 << 400032;
        QTest::newRow("no overflow at the int's end") << 0 << INT_MAX << 10000 << INT_MAX << 2147480000;
        // No grid: only clamped, nothing divided.
        QTest::newRow("step 0, inside") << 0 << 1000000 << 0 << 123457 << 123457;
        QTest::newRow("step 0, above") << 0 << 1000000 << 0 << 2000000 << 1000000;
        QTest::newRow("maximum below minimum") << 800000 << 100000 << 10000 << 900000 << 800000;
        QTest::newRow("maximum below minimum, between") << 800000 << 100000 << 10000 << 123457 << 123457;
    }

    void snapOntoTheGrid()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(int, value);
        QFETCH(int, snapped);
        QCOMPARE(snapRoiValue(RoiLimits{minimum, maximum, step}, value), snapped);
    }

    void stepAlongTheGrid_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("inside");
        QTest::newRow("key: snapped, then a step") << 0 << 1000000 << 10000 << 1 << 301234 << 1 << 310000 << true;
        QTest::newRow("key held: three steps") << 0 << 1000000 << 10000 << 1 << 300000 << 3 << 330000 << true;
        QTest::newRow("pointer: a quarter, unsnapped") << 0 << 1000000 << 10000 << 0 << 301234 << 1 << 303734 << true;
        QTest::newRow("pointer: four quarters") << 0 << 1000000 << 10000 << 0 << 300000 << 4 << 310000 << true;
        QTest::newRow("past the maximum") << 0 << 1000000 << 10000 << 1 << 995000 << 1 << 1000000 << false;
        QTest::newRow("past the minimum") << 0 << 1000000 << 10000 << 0 << 1000 << -1 << 0 << false;
        QTest::newRow("huge n") << 0 << 1000000 << 10000 << 1 << 500000 << INT_MIN << 0 << false;
        QTest::newRow("step 0: nothing moves") << 0 << 1000000 << 0 << 1 << 123456 << 3 << 123456 << false;
        QTest::newRow("step 0, outside: clamped") << 0 << 1000000 << 0 << 0 << 1200000 << -3 << 1000000 << false;
        QTest::newRow("maximum below minimum") << 800000 << 100000 << 10000 << 1 << 900000 << 1 << 800000 << false;
    }

    void stepAlongTheGrid()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(int, mode);
        QFETCH(int, value);
        QFETCH(int, n);
        QFETCH(int, expected);
        QFETCH(bool, inside);
        QCOMPARE(stepRoiValue(RoiLimits{minimum, maximum, step}, value, n, RoiStep(mode)), inside);
        QCOMPARE(value, expected);
    }

    // The live limits of the settings say a step of 0: the box is only
    // clamped, and the log says so once however often it is asked.
    void liveStepOfZeroIsLoggedOnce()
    {
        // Captured from the push on: the box repaints with the new limits.
        // Nothing is verified while the capture runs, so that a failure's
        // own message is not swallowed.
        StdoutCapture capture;
        const bool pushed = m_unit.pushLimits(S::P1_ROI, 0, 1000000, 0);
        bool stayed = true;
        for (int i = 0; i < 5; ++i) {
            stayed = stayed && snapRoiValue(S::P1_ROI, 123457) == 123457;
            int value = 123457;
            stayed = stayed && !stepRoiValue(S::P1_ROI, value, 2, RoiDrawing::Snapped) && value == 123457;
        }
        const RoiEdges before = m_box->edges();
        const bool used = m_box->keyPress(Qt::Key_Right, 1);
        const RoiEdges after = m_box->edges();
        const QByteArray captured = capture.text();
        QVERIFY2(pushed, captured.constData());
        QVERIFY(stayed);
        QVERIFY(used);
        QCOMPARE(after, before);
        const QStringList lines = sourceLogLines(captured, QStringLiteral("Drawing/RoiDrawing.cpp"), false);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QLatin1String("WARN: ")) && lines.first().contains(QLatin1String("P1_ROI")),
            qPrintable(lines.first()));
    }

    void keysStepWholeSteps_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("step");
        QTest::addColumn<RoiEdges>("expected");
        // Edges: left, top, right, bottom; the box starts at 300000, 300000,
        // 500000, 500000.
        QTest::newRow("Right") << int(Qt::Key_Right) << 1 << RoiEdges{310000, 300000, 510000, 500000};
        QTest::newRow("Right held (step 3)") << int(Qt::Key_Right) << 3 << RoiEdges{330000, 300000, 530000, 500000};
        QTest::newRow("Left") << int(Qt::Key_Left) << 1 << RoiEdges{290000, 300000, 490000, 500000};
        QTest::newRow("Up") << int(Qt::Key_Up) << 1 << RoiEdges{300000, 290000, 500000, 490000};
        QTest::newRow("Down held (step 10)") << int(Qt::Key_Down) << 10 << RoiEdges{300000, 400000, 500000, 600000};
    }

    void keysStepWholeSteps()
    {
        QFETCH(int, key);
        QFETCH(int, step);
        QFETCH(RoiEdges, expected);
        QVERIFY(m_box->keyPress(key, step));
        QCOMPARE(m_box->edges(), expected);
        QVERIFY(m_box->writePending());
        QVERIFY(!m_box->keyPress(Qt::Key_A, 1));
    }

    void keySnapsAnUnsnappedEdgeFirst()
    {
        // Three pointer quarter steps leave the edges off the grid; the next
        // key puts them back on it (the nearest step up) before stepping.
        mouseMove(QPoint(200, 200));
        mouseMove(QPoint(203, 200));
        QCOMPARE(m_box->edges().left, 307500);
        QVERIFY(m_box->keyPress(Qt::Key_Right, 1));
        QCOMPARE(m_box->edges().left, 320000);
        QCOMPARE(m_box->edges().right, 520000);
    }

    void keyAtTheMaximumLeavesThatAxis()
    {
        freshBox(RoiDrawing::Rectangle, {800000, 300000, 1000000, 500000});
        QVERIFY(m_box->keyPress(Qt::Key_Right, 1));
        QCOMPARE(m_box->edges(), (RoiEdges{800000, 300000, 1000000, 500000}));
        // The other axis still moves.
        QVERIFY(!m_box->move(1, 1, RoiDrawing::Snapped));
        QCOMPARE(m_box->edges(), (RoiEdges{800000, 310000, 1000000, 510000}));
    }

    void resizeKeys_data()
    {
        QTest::addColumn<RoiEdges>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<RoiEdges>("expected");
        const RoiEdges box{300000, 300000, 500000, 500000};
        QTest::newRow("Up: taller at the bottom") << box << int(Qt::Key_Up) << RoiEdges{300000, 300000, 500000, 510000};
        QTest::newRow("Down: shorter") << box << int(Qt::Key_Down) << RoiEdges{300000, 300000, 500000, 490000};
        QTest::newRow("Right: wider") << box << int(Qt::Key_Right) << RoiEdges{300000, 300000, 510000, 500000};
        QTest::newRow("Left: narrower") << box << int(Qt::Key_Left) << RoiEdges{300000, 300000, 490000, 500000};
        const RoiEdges flat{300000, 300000, 310000, 310000};
        QTest::newRow("never lower than a step") << flat << int(Qt::Key_Down) << flat;
        QTest::newRow("never narrower than a step") << flat << int(Qt::Key_Left) << flat;
    }

    void resizeKeys()
    {
        QFETCH(RoiEdges, start);
        QFETCH(int, key);
        QFETCH(RoiEdges, expected);
        freshBox(RoiDrawing::Rectangle, start);
        QVERIFY(m_box->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_box->resizeMode());
        QVERIFY(m_box->keyPress(key, 1));
        QCOMPARE(m_box->edges(), expected);
    }

    void returnSwitchesAndNeverLetsGo()
    {
        QVERIFY(m_box->stealMousePointer());
        QVERIFY(!m_box->resizeMode());
        for (int press = 1; press <= 4; ++press) {
            QVERIFY(m_box->keyPress(KeyContainer::Key_Select, 1));
            QCOMPARE(m_box->resizeMode(), press % 2 == 1);
            QVERIFY(m_box->stealMousePointer());
        }
        // Let go by someone else: Return takes the keys back, resizing.
        m_box->setStealMousePointer(false);
        QVERIFY(m_box->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_box->stealMousePointer());
        QVERIFY(m_box->resizeMode());
    }

    void pointerMovesQuarterSteps_data()
    {
        QTest::addColumn<bool>("resize");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<RoiEdges>("expected");
        QTest::newRow("4 pixels right: one step") << false << QPoint(4, 0) << RoiEdges{310000, 300000, 510000, 500000};
        QTest::newRow("1 pixel: a quarter, off the grid")
            << false << QPoint(1, 0) << RoiEdges{302500, 300000, 502500, 500000};
        QTest::newRow("up and left") << false << QPoint(-3, -2) << RoiEdges{292500, 295000, 492500, 495000};
        QTest::newRow("resizing: 2 down, 1 right") << true << QPoint(1, 2) << RoiEdges{300000, 300000, 502500, 505000};
    }

    void pointerMovesQuarterSteps()
    {
        QFETCH(bool, resize);
        QFETCH(QPoint, delta);
        QFETCH(RoiEdges, expected);
        if (resize)
            QVERIFY(m_box->keyPress(KeyContainer::Key_Select, 1));
        const QPoint first(200, 200);
        mouseMove(first);
        QCOMPARE(m_box->edges(), (RoiEdges{300000, 300000, 500000, 500000}));
        mouseMove(first + delta);
        QCOMPARE(m_box->edges(), expected);
        // The pointer went back to (400, 300): the next move counts from there.
        const RoiEdges afterFirst = m_box->edges();
        mouseMove(QPoint(400, 300) + QPoint(4, 0));
        QCOMPARE(m_box->edges().right, afterFirst.right + kStep);
    }

    void steerOnAFlippedImageKeepsTheParallelogram_data()
    {
        QTest::addColumn<int>("direction");
        QTest::newRow("SCAN_DIRECTION 0") << 0;
        QTest::newRow("SCAN_DIRECTION 2") << 2;
        QTest::newRow("SCAN_DIRECTION 3") << 3;
    }

    void steerOnAFlippedImageKeepsTheParallelogram()
    {
        QFETCH(int, direction);
        QVERIFY(setValue(S::SCAN_DIRECTION, number(direction)));
        freshBox(RoiDrawing::Parallelogram, {300000, 300000, 500000, 600000});
        const RoiEdges before = m_box->edges();
        const QPolygon outlineBefore = m_box->outline();
        const int height = m_box->baseROI().height();
        // Made with STEER 0: nothing moved, nothing to write.
        QVERIFY(!m_box->writePending());
        QVERIFY(m_unit.pushValue(S::STEER, "15"));
        const QPolygon outline = m_box->outline();
        const bool flipped = direction >= 2;
        QCOMPARE(m_box->steer(), flipped ? -15 : 15);
        // The corners at the transducer's side stay where they were (to a
        // snapped quarter step); the slant changes the other two.
        const int fixedA = flipped ? 2 : 0; // bottom-right or top-left
        const int fixedB = flipped ? 3 : 1; // bottom-left or top-right
        for (int corner : {fixedA, fixedB}) {
            QVERIFY2(qAbs(outline.point(corner).x() - outlineBefore.point(corner).x()) <= 2,
                qPrintable(QStringLiteral("corner %1: %2 -> %3")
                               .arg(corner)
                               .arg(outlineBefore.point(corner).x())
                               .arg(outline.point(corner).x())));
            QCOMPARE(outline.point(corner).y(), outlineBefore.point(corner).y());
        }
        const int slant = int(std::trunc(height * std::sin(15 * 3.14159265359 / 180)));
        const int slanted = flipped ? 0 : 2;
        QVERIFY(slant > 10);
        QVERIFY(qAbs(outline.point(slanted).x() - outlineBefore.point(slanted).x() - (flipped ? -slant : slant)) <= 3);
        if (flipped) {
            QVERIFY(m_box->edges().left < before.left);
            QVERIFY(m_box->writePending());
        } else {
            QCOMPARE(m_box->edges(), before);
        }
    }

    void boxStaysInItsLimitedArea_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("steer");
        QTest::addColumn<int>("key");
        QTest::newRow("rectangle, right") << int(RoiDrawing::Rectangle) << 0 << 0 << int(Qt::Key_Right);
        QTest::newRow("rectangle, left") << int(RoiDrawing::Rectangle) << 0 << 0 << int(Qt::Key_Left);
        QTest::newRow("rectangle, down") << int(RoiDrawing::Rectangle) << 0 << 0 << int(Qt::Key_Down);
        QTest::newRow("parallelogram +20, right") << int(RoiDrawing::Parallelogram) << 0 << 20 << int(Qt::Key_Right);
        QTest::newRow("parallelogram -20, left") << int(RoiDrawing::Parallelogram) << 0 << -20 << int(Qt::Key_Left);
        QTest::newRow("flipped parallelogram +20, left")
            << int(RoiDrawing::Parallelogram) << 2 << 20 << int(Qt::Key_Left);
        QTest::newRow("flipped parallelogram -20, right")
            << int(RoiDrawing::Parallelogram) << 2 << -20 << int(Qt::Key_Right);
    }

    void boxStaysInItsLimitedArea()
    {
        QFETCH(int, shape);
        QFETCH(int, direction);
        QFETCH(int, steer);
        QFETCH(int, key);
        QVERIFY(setValue(S::SCAN_DIRECTION, number(direction)));
        QVERIFY(setValue(S::STEER, number(steer)));
        freshBox(RoiDrawing::RoiShape(shape), {400000, 400000, 600000, 700000});
        const QRectF a = area();
        // The unslanted rectangle stays in the part of the image from which
        // its steered lines start on the transducer's side, to the half step
        // a snapped edge may round by (2 pixels).
        QRectF limited;
        for (int press = 0; press < 60; ++press) {
            QVERIFY(m_box->keyPress(key, 1));
            const QRectF r(m_box->baseROI());
            limited = m_box->baselineLimitedArea(a, r);
            QVERIFY2(r.left() >= limited.left() - 2 && r.right() <= limited.right() + 2 && r.bottom() <= a.bottom() + 2,
                qPrintable(QStringLiteral("press %1: box %2..%3, limited area %4..%5, bottom %6")
                               .arg(press)
                               .arg(r.left())
                               .arg(r.right())
                               .arg(limited.left())
                               .arg(limited.right())
                               .arg(r.bottom())));
        }
        // And it got there: against the edge it was pushed to, or with that
        // edge at its setting's limit (a flipped parallelogram's rectangle
        // sits to the side of its edges by its slant).
        const QRectF r(m_box->baseROI());
        if (key == Qt::Key_Right)
            QVERIFY(r.right() >= limited.right() - 4 || m_box->edges().right == 1000000);
        if (key == Qt::Key_Left)
            QVERIFY(r.left() <= limited.left() + 4 || m_box->edges().left == 0);
        if (key == Qt::Key_Down)
            QVERIFY(r.bottom() >= a.bottom() - 4);
        if (shape == RoiDrawing::Parallelogram)
            QVERIFY(limited.width() < a.width());
    }

    void sectorKeepsWithinTheMaxima()
    {
        // The sector's edges are fractions of its opening and radii: the box
        // stops at the settings' maxima, and on a flipped image Down moves it
        // towards the apex.
        m_unit.controlManager().useSectorProbe(true);
        QVERIFY(QTest::qWaitFor([] { return Settings::value(S::PROBE_SHAPE).toInt() == 1; }));
        freshBox(RoiDrawing::Sector, {700000, 300000, 900000, 500000});
        QVERIFY(m_box->hasGeometry());
        for (int press = 0; press < 20; ++press)
            m_box->keyPress(Qt::Key_Right, 1);
        QCOMPARE(m_box->edges(), (RoiEdges{800000, 300000, 1000000, 500000}));
        QVERIFY(m_unit.pushValue(S::SCAN_DIRECTION, "2"));
        QVERIFY(m_box->keyPress(Qt::Key_Down, 1));
        QCOMPARE(m_box->edges(), (RoiEdges{800000, 290000, 1000000, 490000}));
        QCOMPARE(m_box->boundingRect(), m_pane->rect());
        m_unit.controlManager().useSectorProbe(false);
        QVERIFY(QTest::qWaitFor([] { return Settings::value(S::PROBE_SHAPE).toInt() == 0; }));
    }

    void frozenImageIgnoresKeysAndPointer()
    {
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, "1"));
        QVERIFY(!m_box->stealMousePointer());
        QVERIFY(!m_box->keyPress(Qt::Key_Right, 1));
        QVERIFY(!m_box->keyPress(KeyContainer::Key_Select, 1));
        mouseMove(QPoint(200, 200));
        mouseMove(QPoint(240, 200));
        QCOMPARE(m_box->edges(), (RoiEdges{300000, 300000, 500000, 500000}));
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, "0"));
        QVERIFY(m_box->stealMousePointer());
        QVERIFY(m_box->keyPress(Qt::Key_Right, 1));
        QCOMPARE(m_box->edges().left, 310000);
    }

    void noImageAreaNoDivisionNothingDrawnOrWritten()
    {
        // Before the geometry arrives the area may have no width at all.
        imageArea(kX1, kY1, kX1 - 1, kY1 + kHeight - 1);
        QVERIFY(!m_box->hasGeometry());
        m_unit.clearReceived();
        for (int key : {int(Qt::Key_Right), int(Qt::Key_Down)})
            QVERIFY(m_box->keyPress(key, 1));
        mouseMove(QPoint(200, 200));
        mouseMove(QPoint(210, 210));
        QCOMPARE(m_box->edges(), (RoiEdges{300000, 300000, 500000, 500000}));
        QVERIFY(m_unit.pushValue(S::STEER, "10"));
        QVERIFY(m_box->outline().isEmpty());
        const QImage picture = renderPane();
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3)
                QCOMPARE(qAlpha(picture.pixel(x, y)), 0);
        m_box->timeout();
        QCOMPARE(boxTraffic(), QStringList());
        standardArea();
        QVERIFY(m_box->hasGeometry());
    }

    // Every change starts the half-second delay afresh; the edges are
    // written once, with one request, when it ends after the last change.
    void oneDelayedWriteThenOneRequest()
    {
        QCOMPARE(m_box->writeTimer()->interval(), 500);
        m_unit.clearReceived();
        StretchedDelay delay(m_box->writeTimer());
        QVERIFY(m_box->keyPress(Qt::Key_Right, 1));
        QVERIFY(m_box->writePending());
        QVERIFY(delay.restartedBy([&] { return m_box->keyPress(Qt::Key_Down, 1); }));
        QVERIFY(delay.restartedBy([&] { return m_box->keyPress(Qt::Key_Right, 1); }));
        // A pointer quarter step: the settings get the edge as it is, the
        // request the snapped one.
        mouseMove(QPoint(200, 200));
        QVERIFY(delay.restartedBy([&] {
            mouseMove(QPoint(201, 201));
            return true;
        }));
        QCOMPARE(boxTraffic(), QStringList());
        delay.release();
        QVERIFY(QTest::qWaitFor([&] { return !boxTraffic().isEmpty(); }, 10000));
        // Nothing more comes: no write is pending any more, and what the
        // delay's end sent has all arrived (boxTraffic syncs).
        QVERIFY(!m_box->writePending());
        QCOMPARE(boxTraffic(),
            QStringList({QStringLiteral("P1_ROI=322500/0"), QStringLiteral("P2_ROI=522500/0"),
                QStringLiteral("R1_ROI=312500/0"), QStringLiteral("R2_ROI=512500/0"),
                QStringLiteral("ROI 320000 520000 310000 510000")}));
        QCOMPARE(m_unit.controlManager().roiRequests().size(), 1);
        QVERIFY(!m_box->writePending());
    }

    void pictures()
    {
        imageArea(0, Veltrin::UltraSoundY(), Veltrin::UltraSoundWidth() - 1,
            Veltrin::UltraSoundY() + Veltrin::UltraSoundHeight() - 1);
        grid(4167, 0, 1000000);
        freshBox(RoiDrawing::Rectangle, {350000, 250000, 650000, 650000});
        QVERIFY(savePicture(overImage(), QStringLiteral(RENDER_DIR), QStringLiteral("roi_rectangle")));
        QVERIFY(m_unit.pushValue(S::STEER, "15"));
        m_box->setShape(RoiDrawing::Parallelogram);
        QVERIFY(m_box->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(savePicture(overImage(), QStringLiteral(RENDER_DIR), QStringLiteral("roi_parallelogram")));
        m_unit.controlManager().useSectorProbe(true);
        QVERIFY(QTest::qWaitFor([] { return Settings::value(S::PROBE_SHAPE).toInt() == 1; }));
        freshBox(RoiDrawing::Sector, {300000, 250000, 700000, 750000});
        QVERIFY(savePicture(overImage(), QStringLiteral(RENDER_DIR), QStringLiteral("roi_sector")));
        // The sector's rays and arcs are drawn: pixels away from the pane's
        // corners were painted.
        const QImage pane = renderPane();
        int painted = 0;
        for (int y = 0; y < pane.height(); ++y)
            for (int x = 0; x < pane.width(); ++x)
                painted += qAlpha(pane.pixel(x, y)) != 0;
        QVERIFY(painted > 200);
        m_unit.controlManager().useSectorProbe(false);
        QVERIFY(QTest::qWaitFor([] { return Settings::value(S::PROBE_SHAPE).toInt() == 0; }));
        standardArea();
        grid(kStep);
    }
};

QTEST_MAIN(TestRoiDrawing)
#include "tst_roidrawing.moc"
