// The Doppler gate and the M-mode line over the video pane: where their scan
// line lies for linear and sector probes, their keys and pointer, the frozen
// image, the delayed writes of their settings and the labels of the spectrum
// strip, against the control-manager stand-in.
#include "ImageAreaTest.h"

#include "Ctl_MsgLayouts.h"
#include "GateDrawing.h"
#include "KeyContainer.h"
#include "MModeLineDrawing.h"
#include "OemConfig.h"
#include "PictureChecks.h"
#include "Settings.h"
#include "StdoutCapture.h"
#include "StretchedDelay.h"
#include "Veltrin.h"
#include "VideoPane.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {
using S = Cfg_Settings;

QByteArray number(int value)
{
    return QByteArray::number(value);
}

// What a drawing paints: its lines and its texts with their baseline starts.
class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating what an engine lacks, so lines and texts
    // arrive as they were drawn and not broken up into images or paths.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Changes of pen, font and transformation are dropped: the record holds the coordinates as
    // QPainter hands them over, and no colours or line styles.
    void updateState(const QPaintEngineState &) override { }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    Type type() const override { return QPaintEngine::User; }
    void drawLines(const QLineF *drawn, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines << drawn[i];
    }
    void drawLines(const QLine *drawn, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines << QLineF(drawn[i]);
    }
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        // Text and start are added together, so entry i of texts belongs to entry i of textStarts.
        // The start is rounded to whole pixels.
        texts << item.text();
        textStarts << at.toPoint();
    }

    QList<QLineF> lines;
    QStringList texts;
    QList<QPoint> textStarts;
};

// A paint device without pixels: it gives QPainter a size to work with and passes what is drawn to
// its RecordingEngine, which the test reads afterwards.
class Recorder : public QPaintDevice
{
public:
    explicit Recorder(const QSize &size) : m_size(size) { }
    QPaintEngine *paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const but must hand out a pointer through which QPainter
    // can change the engine. The engine lives inside the device, so its record ends with the
    // recorder.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by devicePixelRatioFScale() to get the fractional ratio; a plain 1
        // here would make that ratio almost zero instead of 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    QSize m_size;
};

// A scan line and nothing else, placed at will.
class BareLine : public LineDrawing
{
public:
    BareLine(QWidget *parent, const QPoint &start) : LineDrawing(parent, start) { }
    void place(int position) { setPosition(position); }
    void subPaint(QPainter &) override { }
};

// One setting write as the control manager received it. The defaulted comparison lets the tests
// compare whole lists, order included.
struct Write {
    int id;
    QByteArray value;
    bool operator==(const Write &) const = default;
};
} // namespace

namespace QTest {
template <>
char *toString(const Write &write)
{
    // QTest prints this for a failed comparison, for example 230=520, and frees it with delete[],
    // so it has to be allocated the way qstrdup does.
    return qstrdup(QStringLiteral("%1=%2").arg(write.id).arg(QString::fromLatin1(write.value)).toLatin1().constData());
}
} // namespace QTest

// Pushes settings and limits through m_unit, sends keys and pointer moves to the drawings on one
// shared pane, and checks their state, their painting and the writes that come back. The pane and
// the connection live for the whole run; init() restores the image, mode, direction, freeze state
// and line position before each test or data row, and cleanup() removes the drawings. Tests push
// their gate settings before newGate(), because the gate starts from them, and newGate() empties
// the record that cursorWrites() reads.
class TestLineDrawings : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    VideoPane *m_pane = nullptr;
    // Null while no gate is on the pane. After a removal the pointer is replaced or cleared, or
    // cleanup() would remove the same drawing again. The same holds for m_line.
    GateDrawing *m_gate = nullptr;
    MModeLineDrawing *m_line = nullptr;

    VideoPaneDrawing &host() { return m_pane->drawing; }

    // An image inset from the pane's edges, so that the gate can leave it.
    void linearImage()
    {
        // Horizontally the image keeps 40 pixels from each edge: X2 is the last column inside,
        // hence the 41. The vertical values also carry UltraSoundY() and keep 20 pixels. A QVERIFY
        // that fails in a helper leaves only the helper; the test is marked as failed but runs on.
        QVERIFY(m_unit.pushValue(S::PROBE_SHAPE, "0"));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_X1, "40"));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_Y1, number(Veltrin::UltraSoundY() + 20)));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_X2, number(Veltrin::UltraSoundWidth() - 41)));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_Y2, number(Veltrin::UltraSoundY() + Veltrin::UltraSoundHeight() - 21)));
    }

    // A 60-degree sector hanging from the middle of the top edge.
    void sectorImage()
    {
        // The linear image comes first for the outer rectangle, and the shape and sector values
        // are laid over it. The apex lies 10 pixels above the image's top, so with the inner
        // radius of 30 the middle ray starts 20 pixels below that top.
        linearImage();
        QVERIFY(m_unit.pushValue(S::PROBE_SHAPE, "1"));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_X3, number(Veltrin::UltraSoundWidth() / 2)));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_Y3, number(Veltrin::UltraSoundY() + 10)));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_R1, "30"));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_R2, number(Veltrin::UltraSoundHeight() - 60)));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_ALPHA_SEC, "60"));
    }

    void gateSettings(int position, int depth, int size, int steer)
    {
        QVERIFY(m_unit.pushValue(S::PWD_POSITION, number(position)));
        QVERIFY(m_unit.pushValue(S::PWD_GATE_D, number(depth)));
        QVERIFY(m_unit.pushValue(S::PWD_GATE_S, number(size)));
        QVERIFY(m_unit.pushValue(S::STEER, number(steer)));
    }

    // A new gate from the settings as they are now, selected and released;
    // the stand-in's record starts after it.
    void newGate()
    {
        if (m_gate)
            host().removeDrawing(m_gate);
        m_gate = host().beginDrawing<GateDrawing>(true);
        QCOMPARE(host().selectedDrawing(), m_gate);
        m_unit.clearReceived();
    }

    void newLine()
    {
        // A gate on the pane stays, so a test can have both drawings at once, as the one for the
        // frozen image does.
        if (m_line)
            host().removeDrawing(m_line);
        m_line = host().beginDrawing<MModeLineDrawing>(true);
        m_unit.clearReceived();
    }

    // The writes of the gate's and the line's settings, in the order they
    // reached the control manager.
    QList<Write> cursorWrites()
    {
        // Waits for the messages under way, so that an empty list really means that nothing was
        // sent so far. The record is read and not emptied: a second call returns the earlier
        // writes again.
        m_unit.sync();
        QList<Write> writes;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type != Ctl_MsgTypes::CFG_MSG_SET)
                continue;
            const auto write = Ctl_Args::decode<Ctl_Args::SettingWrite>(message);
            // Other settings are left out; a write of STEER, for instance, would not show up here.
            // A write without a value is listed with empty bytes.
            if (QList<int>{S::PWD_GATE_S, S::PWD_POSITION, S::PWD_GATE_D, S::M_MODE_POS}.contains(write.id))
                writes << Write{write.id, write.value.value_or(QByteArray())};
        }
        return writes;
    }

    // The painter ends when this returns, but the result points into recorder, which the caller
    // has to keep for as long as it reads the record.
    RecordingEngine *paintRecorded(Drawing *drawing, Recorder &recorder)
    {
        QPainter painter(&recorder);
        drawing->paint(painter);
        return &recorder.engine;
    }

    void mouseMove(Drawing *drawing, const QPoint &at)
    {
        // The handler is called directly, with no button held, so the pane's own event handling
        // takes no part. The position is in the pane's coordinates.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), m_pane->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        drawing->mouseMoveEvent(&move);
    }

    // The middle of the sample volume on the screen.
    QPointF volumeCentre()
    {
        QLineF above, below, top, bottom;
        m_gate->gateLines(above, below, top, bottom);
        // The scan line is interrupted at the volume: the upper part ends at its upper edge and
        // the lower part starts at its lower edge, so the mean of the two points is the centre.
        return (above.p2() + below.p1()) / 2;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The unit is started first, because the pane and the pushes below use it. The values hold
        // for the whole run unless init() or a test pushes others.
        QVERIFY(m_unit.start());
        m_pane = showPane();
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, "0"));
        QVERIFY(m_unit.pushValue(S::SCAN_DIRECTION, "0"));
        QVERIFY(m_unit.pushValue(S::GATE_ANGLE, "30"));
        QVERIFY(m_unit.pushValue(S::BASELINE, "-30:30"));
        QVERIFY(m_unit.pushValue(S::FLOW_SPACING, "10"));
        QVERIFY(m_unit.pushValue(S::PWD_SPEED, "2"));
        QVERIFY(m_unit.pushValue(S::M_MODE_POS, "500"));
        // The catalogue's ranges, as a probe reports them.
        QVERIFY(m_unit.pushLimits(S::PWD_POSITION, 0, 1000, 20));
        // Depth and size move in steps of 1, position and M-mode line in steps of 20. The numbers
        // expected in the tests follow from this, such as 500 to 520 for one press.
        QVERIFY(m_unit.pushLimits(S::PWD_GATE_D, 0, 1000, 1));
        QVERIFY(m_unit.pushLimits(S::PWD_GATE_S, 10, 1000, 1));
        QVERIFY(m_unit.pushLimits(S::M_MODE_POS, 0, 1000, 20));
        QVERIFY(m_unit.pushLimits(S::STEER, -15, 15, 5));
        linearImage();
    }

    void init()
    {
        // QTest calls init() before each data row too. It undoes what tests leave behind, such as
        // a sector probe, an image without width or a frozen scan; limits, baseline and label
        // spacing are not reset here.
        linearImage();
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, "0"));
        QVERIFY(m_unit.pushValue(S::SCAN_DIRECTION, "0"));
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        QVERIFY(m_unit.pushValue(S::M_MODE_POS, "500"));
    }

    void cleanup()
    {
        if (m_gate)
            host().removeDrawing(m_gate);
        if (m_line)
            host().removeDrawing(m_line);
        m_gate = nullptr;
        m_line = nullptr;
    }

    void linearLineSpansTheImage_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("share");
        QTest::newRow("0: left edge") << 0 << 0.0;
        QTest::newRow("500: middle") << 500 << 0.5;
        QTest::newRow("250") << 250 << 0.25;
        QTest::newRow("1000: right edge") << 1000 << 1.0;
    }

    void linearLineSpansTheImage()
    {
        QFETCH(int, position);
        QFETCH(double, share);
        BareLine line(m_pane, QPoint(10, 10));
        line.place(position);
        const QRectF area = line.ultrasoundImageArea();
        const QLine l = line.line();
        QCOMPARE(l.x1(), l.x2());
        // Position 250, for example, lies a quarter of the width from the left edge. The line's
        // ends are whole pixels, so a difference below one pixel is accepted.
        QVERIFY2(qAbs(l.x1() - (area.left() + share * area.width())) < 1, qPrintable(QString::number(l.x1())));
        QCOMPARE(l.y1(), int(area.top()));
        QCOMPARE(l.y2(), int(area.bottom()));
        QCOMPARE(line.boundingRect(), QRect(QPoint(l.x1() - 2, l.y1() - 2), QPoint(l.x1() + 2, l.y2() + 2)));
    }

    void sectorLineIsARay_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("degrees");
        // The position is spread over the opening of 60 degrees with 0 straight down: 250 gives 60
        // * 250 / 1000 - 30 = -15.
        QTest::newRow("0: left edge of the sector") << 0 << -30.0;
        QTest::newRow("250") << 250 << -15.0;
        QTest::newRow("500: middle ray") << 500 << 0.0;
        QTest::newRow("1000: right edge") << 1000 << 30.0;
    }

    void sectorLineIsARay()
    {
        QFETCH(int, position);
        QFETCH(double, degrees);
        sectorImage();
        BareLine line(m_pane, QPoint(10, 10));
        QCOMPARE(line.probeShape(), 1);
        line.place(position);
        QPoint apex;
        float r1 = 0, r2 = 0, alpha = 0;
        line.getSectorParams(apex, r1, r2, alpha);
        // The angle is measured from straight down, so the sine gives the sideways share of a
        // radius and the cosine the downward one.
        const double radians = degrees * M_PI / 180;
        const QLine l = line.line();
        // Within a pixel of the exact ray: the ends are cut, not rounded.
        QVERIFY(qAbs(l.x1() - (apex.x() + r1 * std::sin(radians))) <= 1);
        QVERIFY(qAbs(l.y1() - (apex.y() + r1 * std::cos(radians))) <= 1);
        QVERIFY(qAbs(l.x2() - (apex.x() + r2 * std::sin(radians))) <= 1);
        QVERIFY(qAbs(l.y2() - (apex.y() + r2 * std::cos(radians))) <= 1);
        if (position == 500)
            QCOMPARE(l, QLine(apex.x(), apex.y() + 30, apex.x(), apex.y() + int(r2)));
    }

    void gateReturnCyclesReleasedMovingResizing()
    {
        gateSettings(500, 500, 100, 0);
        newGate();
        QVERIFY(!m_gate->stealMousePointer());
        // Released: the arrows do not reach it.
        QVERIFY(!host().keyPress(Qt::Key_Right, 1));
        QCOMPARE(m_gate->position(), 500);
        QVERIFY(host().keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_gate->stealMousePointer());
        QVERIFY(!m_gate->resizeMode());
        QCOMPARE(m_gate->defaultPen().color(), Drawing::SelectedColor());
        QCOMPARE(m_gate->defaultPen().style(), Qt::SolidLine);
        // Moving: arrows move by whole steps of the settings.
        QVERIFY(host().keyPress(Qt::Key_Right, 2));
        QCOMPARE(m_gate->position(), 540);
        QVERIFY(host().keyPress(Qt::Key_Down, 3));
        QCOMPARE(m_gate->depth(), 503);
        QVERIFY(host().keyPress(Qt::Key_Up, 1));
        QCOMPARE(m_gate->depth(), 502);
        QVERIFY(!host().keyPress(Qt::Key_Escape, 1));
        // Resizing: Up grows, Down shrinks, Left and Right are taken idle.
        QVERIFY(host().keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_gate->resizeMode());
        QCOMPARE(m_gate->defaultPen().style(), Qt::CustomDashLine);
        QVERIFY(host().keyPress(Qt::Key_Up, 4));
        QCOMPARE(m_gate->size(), 104);
        QVERIFY(host().keyPress(Qt::Key_Down, 1));
        QCOMPARE(m_gate->size(), 103);
        QVERIFY(host().keyPress(Qt::Key_Left, 1));
        QVERIFY(host().keyPress(Qt::Key_Right, 1));
        // While resizing, Left and Right are reported as handled, so that nothing else acts on
        // them, yet the position is still the 540 reached while moving.
        QCOMPARE(m_gate->position(), 540);
        // Released again.
        QVERIFY(host().keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(!m_gate->stealMousePointer());
        QVERIFY(!m_gate->resizeMode());
        QCOMPARE(m_gate->defaultPen().color(), OemConfig::Instance()->getOemColor());
    }

    // Every step starts the quarter-second delay afresh; the gate's three
    // settings are written once, when it ends after the last step.
    void gateWritesOnceAfterTheLastStep()
    {
        gateSettings(500, 500, 100, 0);
        newGate();
        QCOMPARE(m_gate->writeTimer()->interval(), 250);
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        StretchedDelay delay(m_gate->writeTimer());
        QVERIFY(m_gate->keyPress(Qt::Key_Right, 1));
        QVERIFY(m_gate->writeTimer()->isActive());
        QVERIFY(delay.restartedBy([&] { return m_gate->keyPress(Qt::Key_Down, 1); }));
        // Switching to resizing does not end the delay: the size step that follows joins the
        // position and depth steps in the same round of writes.
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(delay.restartedBy([&] { return m_gate->keyPress(Qt::Key_Up, 1); }));
        // Nothing is written while the delay after the last step runs.
        QCOMPARE(cursorWrites(), QList<Write>());
        delay.release();
        QTRY_COMPARE_WITH_TIMEOUT(cursorWrites().size(), 3, 10000);
        // Nothing more comes: no write is pending any more, and what the
        // delay's end sent has all arrived (cursorWrites syncs).
        QVERIFY(!m_gate->writeTimer()->isActive());
        // One step each from 500, 500 and 100 gives position 520, depth 501 and size 101. The
        // order of the three writes is checked as well, size first.
        QCOMPARE(
            cursorWrites(), (QList<Write>{{S::PWD_GATE_S, "101"}, {S::PWD_POSITION, "520"}, {S::PWD_GATE_D, "501"}}));
    }

    void steeringKeepsTheVolumeInPlace_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("steer");
        QTest::newRow("top down, steered right") << 0 << 15;
        QTest::newRow("top down, steered left") << 1 << -15;
        QTest::newRow("bottom up, steered right") << 2 << 15;
        QTest::newRow("bottom up, steered left") << 3 << -15;
    }

    void steeringKeepsTheVolumeInPlace()
    {
        QFETCH(int, direction);
        QFETCH(int, steer);
        QVERIFY(m_unit.pushValue(S::SCAN_DIRECTION, number(direction)));
        gateSettings(500, 600, 100, 0);
        newGate();
        const QPointF before = volumeCentre();
        // The gate already exists, so the new angle has to reach it live. Turning the line alone
        // would carry the volume sideways by tan(15 degrees), about 0.27, of its height difference
        // to the fixed end; the position has to move the other way to make up for it.
        QVERIFY(m_unit.pushValue(S::STEER, number(steer)));
        QCOMPARE(m_gate->steer(), steer);
        // Written at once, not after the pause.
        const QList<Write> writes = cursorWrites();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first(), (Write{S::PWD_POSITION, number(m_gate->position())}));
        QVERIFY(m_gate->position() != 500);
        // Within a step of the position (20 thousandths of the width).
        const double step = m_gate->ultrasoundImageArea().width() * 20 / 1000;
        // Positions lie 20 thousandths apart, so the old place may fall between two of them, and a
        // difference of up to one step is allowed.
        QVERIFY2(qAbs(volumeCentre().x() - before.x()) <= step,
            qPrintable(QStringLiteral("%1 -> %2").arg(before.x()).arg(volumeCentre().x())));
    }

    // Steered right and deep, the volume reaches the right edge before the
    // line does: the step that would take it out is refused.
    void gateRefusesToLeaveTheImageSideways()
    {
        gateSettings(500, 800, 100, 15);
        newGate();
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        // -1 is no position the gate can have, so the loop runs at least once. It ends when a step
        // leaves the position unchanged, at the refusal or at the limit of 1000 at the latest.
        int last = -1;
        while (m_gate->position() != last) {
            last = m_gate->position();
            m_gate->moveGate(1, 0);
        }
        QVERIFY2(m_gate->position() < 1000, qPrintable(QString::number(m_gate->position())));
        QCOMPARE(m_gate->gateXCoordsValid(), 0);
        m_gate->moveGate(-1, 0);
        // One step back lands exactly 20 below the last position: the refused step left no trace
        // in the stored value.
        QCOMPARE(m_gate->position(), last - 20);
        // Deeper is further right: refused; shallower is carried out.
        m_gate->moveGate(1, 0);
        QCOMPARE(m_gate->position(), last);
        m_gate->moveGate(0, 200);
        // The gate is at the right edge again, and going deeper would carry the volume out. The
        // move is refused as a whole; the depth does not go part of the way.
        QCOMPARE(m_gate->depth(), 800);
        m_gate->moveGate(0, -100);
        QCOMPARE(m_gate->depth(), 700);
    }

    void gateSizeIsCapped_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("expected");
        // The volume is centred on the depth, so its size is at most twice the distance to the
        // nearer end of the line: at depth 900 that is 2 * 100 = 200, at 950 it is 100 and at 30
        // it is 60.
        QTest::newRow("reaching the bottom end") << 900 << 200 << 2 << 200;
        QTest::newRow("growing past the bottom end") << 950 << 60 << 50 << 100;
        QTest::newRow("growing past the top end") << 30 << 40 << 50 << 60;
        QTest::newRow("shrinking below the minimum") << 500 << 20 << -50 << 10;
        QTest::newRow("room to grow") << 500 << 100 << 50 << 150;
    }

    void gateSizeIsCapped()
    {
        QFETCH(int, depth);
        QFETCH(int, size);
        QFETCH(int, steps);
        QFETCH(int, expected);
        gateSettings(500, depth, size, 0);
        newGate();
        m_gate->resizeGate(steps);
        QCOMPARE(m_gate->size(), expected);
    }

    void gateDepthStaysOnTheLine()
    {
        gateSettings(500, 980, 100, 0);
        newGate();
        m_gate->moveGate(0, 10);
        // Half the size has to fit below the centre: 1000 - 50 = 950. Unlike a move that would
        // leave the image sideways, this one is clamped, so the 980 from the settings is even
        // brought back up.
        QCOMPARE(m_gate->depth(), 950);
        m_gate->moveGate(0, -2000);
        QCOMPARE(m_gate->depth(), 50);
    }

    void gatePointerMovesAndResizes()
    {
        gateSettings(500, 500, 100, 0);
        newGate();
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        // The first delta counts from where the gate was begun; after each
        // move the pointer is back at (400, 300), one setting step a pixel.
        mouseMove(m_gate, QPoint(390, 310));
        // Position and depth are read only after the first move, because its delta depends on
        // where the gate was begun.
        const int position = m_gate->position();
        const int depth = m_gate->depth();
        mouseMove(m_gate, QPoint(400, 300) + QPoint(-1, 4));
        QCOMPARE(m_gate->position(), position - 20);
        QCOMPARE(m_gate->depth(), depth + 4);
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        // Resizing: the first move only records; pointer up grows.
        const int size = m_gate->size();
        mouseMove(m_gate, QPoint(100, 100));
        QCOMPARE(m_gate->size(), size);
        mouseMove(m_gate, QPoint(100, 95));
        QCOMPARE(m_gate->size(), size + 5);
        // After the move to 95 the reference is (400, 300) and not (100, 95): 302 is two pixels
        // down, so the size falls from 5 above the start to 3 above it.
        mouseMove(m_gate, QPoint(400, 302));
        QCOMPARE(m_gate->size(), size + 3);
    }

    void frozenImageSuspendsTheKeys()
    {
        gateSettings(500, 500, 100, 0);
        newGate();
        newLine();
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_gate->stealMousePointer());
        QVERIFY(m_line->stealMousePointer());
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, "1"));
        for (Drawing *drawing : QList<Drawing *>{m_gate, m_line}) {
            QVERIFY(!drawing->stealMousePointer());
            for (int key : {int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Up), int(KeyContainer::Key_Select)})
                QVERIFY(!drawing->keyPress(key, 1));
        }
        // Two moves, because the first one only records where the pointer is; the second would
        // shift the line by 20 pixels' worth of steps if the image were not frozen.
        mouseMove(m_line, QPoint(10, 10));
        mouseMove(m_line, QPoint(30, 10));
        QCOMPARE(m_gate->position(), 500);
        QCOMPARE(m_line->position(), 500);
        // Freezing only masks the state: pointerWanted() still tells that the user had the gate
        // moving, while stealMousePointer() says no.
        QVERIFY(m_gate->pointerWanted());
        // Unfrozen, each takes the keys as the user left it.
        QVERIFY(m_unit.pushValue(S::SCANNING_FROZEN, "0"));
        QVERIFY(m_gate->stealMousePointer());
        QVERIFY(m_line->stealMousePointer());
        QVERIFY(m_gate->keyPress(Qt::Key_Right, 1));
        QCOMPARE(m_gate->position(), 520);
    }

    void mModeLineTakesTheKeysFromTheStart()
    {
        newLine();
        QCOMPARE(host().selectedDrawing(), m_line);
        QVERIFY(m_line->stealMousePointer());
        QCOMPARE(m_line->position(), 500);
        QVERIFY(host().keyPress(Qt::Key_Right, 1));
        QCOMPARE(m_line->position(), 520);
        QVERIFY(host().keyPress(Qt::Key_Left, 3));
        QCOMPARE(m_line->position(), 460);
        QVERIFY(!host().keyPress(Qt::Key_Up, 1));
        QVERIFY(!host().keyPress(Qt::Key_Down, 1));
        // Return lets go; arrows then stay with the screen; Return takes
        // them back.
        QVERIFY(host().keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(!m_line->stealMousePointer());
        QVERIFY(!host().keyPress(Qt::Key_Right, 1));
        QCOMPARE(m_line->position(), 460);
        QVERIFY(host().keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_line->stealMousePointer());
        // One write, after the pause.
        QCOMPARE(cursorWrites(), QList<Write>());
        QTRY_COMPARE_WITH_TIMEOUT(cursorWrites(), (QList<Write>{{S::M_MODE_POS, "460"}}), 2000);
        // The pointer moves it sideways only, the first move records.
        mouseMove(m_line, QPoint(100, 100));
        QCOMPARE(m_line->position(), 460);
        mouseMove(m_line, QPoint(101, 50));
        QCOMPARE(m_line->position(), 480);
        QCOMPARE(m_line->defaultPen().width(), 1);
        QCOMPARE(m_line->defaultPen().color(), OemConfig::Instance()->getOemColor());
    }

    void spectrumLabels_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("baseline");
        QTest::addColumn<QString>("spacing");
        QTest::addColumn<QStringList>("texts");
        // The sweep label comes first, then seven velocities from low to high. Its 2 matches the
        // PWD_SPEED pushed in initTestCase().
        const QStringList seven{"2s", "-30 cm/s", "-20 cm/s", "-10 cm/s", "0 cm/s", "10 cm/s", "20 cm/s", "30 cm/s"};
        QTest::newRow("PW") << "PW"
                            << "-30:30"
                            << "10" << seven;
        QTest::newRow("B+M") << "B+M"
                             << "-30:30"
                             << "10" << seven;
        QTest::newRow("PW, spacing 2 counts as 5, 11 labels")
            << "PW"
            << "-30:30"
            << "2"
            << QStringList{"2s", "-30 cm/s", "-25 cm/s", "-20 cm/s", "-15 cm/s", "-10 cm/s", "-5 cm/s", "0 cm/s",
                   "5 cm/s", "10 cm/s", "15 cm/s", "20 cm/s"};
        // A baseline that cannot be used drops the velocities only; the sweep label and the gate
        // itself are still painted.
        QTest::newRow("no ':'") << "PW"
                                << "30"
                                << "10" << QStringList{"2s"};
        QTest::newRow("no width") << "PW"
                                  << "0:0"
                                  << "10" << QStringList{"2s"};
        QTest::newRow("upside down") << "PW"
                                     << "30:-30"
                                     << "10" << QStringList{"2s"};
        QTest::newRow("B") << "B"
                           << "-30:30"
                           << "10" << QStringList();
        QTest::newRow("CD") << "CD"
                            << "-30:30"
                            << "10" << QStringList();
        QTest::newRow("lower-case pw") << "pw"
                                       << "-30:30"
                                       << "10" << QStringList();
    }

    void spectrumLabels()
    {
        QFETCH(QString, mode);
        QFETCH(QString, baseline);
        QFETCH(QString, spacing);
        QFETCH(QStringList, texts);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, mode.toLatin1()));
        QVERIFY(m_unit.pushValue(S::BASELINE, baseline.toLatin1()));
        QVERIFY(m_unit.pushValue(S::FLOW_SPACING, spacing.toLatin1()));
        gateSettings(500, 500, 100, 0);
        newGate();
        Recorder recorder(m_pane->size());
        RecordingEngine *painted = paintRecorded(m_gate, recorder);
        QCOMPARE(painted->texts, texts);
        // Four lines in every row: the scan line above and below the volume, and the two marks.
        // They depend neither on the mode nor on the baseline.
        QCOMPARE(painted->lines.size(), 4);
        const int width = m_pane->width();
        const int height = m_pane->height();
        for (int i = 0; i < painted->texts.size(); ++i) {
            const QPoint at = painted->textStarts.at(i);
            if (i == 0) {
                QCOMPARE(at, QPoint(width - 20, height / 2));
                continue;
            }
            // Down the left edge of the strip, the highest at the top.
            QCOMPARE(at.x(), 10);
            QVERIFY(at.y() >= height / 2 + 12 && at.y() <= height);
            // Velocities are painted from the lowest up, so each one lies higher than the one
            // before. The first has only the sweep label before it and is not compared.
            if (i > 1)
                QVERIFY(at.y() < painted->textStarts.at(i - 1).y());
        }
    }

    void sweepLabel_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("entry") << QByteArray("2,4,8") << 1 << "4s" << QStringList();
        QTest::newRow("index beyond the list")
            << QByteArray("2,4,8") << 5 << "0s" << QStringList{"ERROR: Invalid M-Mode speed index 5, outside of 0..3"};
        QTest::newRow("not an integer") << QByteArray("2,4s,8") << 1 << "0s"
                                        << QStringList{"ERROR: Invalid M-Mode speed 4s"};
    }

    void sweepLabel()
    {
        QFETCH(QByteArray, options);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QStringList, logged);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B+M"));
        QVERIFY(m_unit.pushValue(S::M_MODE_SPEED_OPTIONS, options));
        QVERIFY(m_unit.pushValue(S::M_MODE_SPEED_INDEX, number(index)));
        newLine();
        Recorder recorder(m_pane->size());
        // The messages are logged while painting, so the capture has to start before it. Of the
        // captured text only the lines from LineDrawing.cpp are compared.
        StdoutCapture capture;
        RecordingEngine *painted = paintRecorded(m_line, recorder);
        QCOMPARE(sourceLogLines(capture.text(), QStringLiteral("Drawing/LineDrawing.cpp"), false), logged);
        QCOMPARE(painted->texts, QStringList{text});
        QCOMPARE(painted->lines, QList<QLineF>{QLineF(m_line->line())});
        // Flush with the right edge at mid-height.
        QFont font = m_line->defaultFont();
        // The label is right-aligned by its width, so the width has to be measured at the same 12
        // pixels, or the expected start would be off.
        font.setPixelSize(12);
        QCOMPARE(painted->textStarts.first(),
            QPoint(m_pane->width() - QFontMetrics(font).horizontalAdvance(text), m_pane->height() / 2));
        QVERIFY(m_unit.pushValue(S::M_MODE_SPEED_OPTIONS, "2,4,8"));
        QVERIFY(m_unit.pushValue(S::M_MODE_SPEED_INDEX, "1"));
    }

    // Limits without a step grid: the value stays, one line tells why.
    void stepZeroMovesNothing()
    {
        gateSettings(500, 500, 100, 0);
        newGate();
        QVERIFY(m_unit.pushLimits(S::PWD_POSITION, 0, 1000, 0));
        StdoutCapture capture;
        m_gate->moveGate(3, 0);
        const QStringList logged = sourceLogLines(capture.text(), QStringLiteral("Drawing/LineDrawing.cpp"), false);
        // Put back before the checks, because a failing check leaves the test at once and init()
        // does not push limits.
        QVERIFY(m_unit.pushLimits(S::PWD_POSITION, 0, 1000, 20));
        QCOMPARE(m_gate->position(), 500);
        QCOMPARE(logged.size(), 1);
        QVERIFY2(
            logged.first().startsWith(QLatin1String("WARN: No step grid for setting 230")), qPrintable(logged.first()));
    }

    // Before the control manager gives an image area, nothing is drawn,
    // moved or written, and nothing is divided by its width.
    void noImageAreaNoGate()
    {
        gateSettings(500, 500, 100, 0);
        // X1 stays at 40 and X2 is the last column inside, so 39 means a width of 39 - 40 + 1 = 0.
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_X2, "39"));
        newGate();
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_gate->keyPress(Qt::Key_Right, 1));
        QVERIFY(m_gate->keyPress(Qt::Key_Down, 1));
        QVERIFY(m_unit.pushValue(S::STEER, "15"));
        QCOMPARE(m_gate->steer(), 15);
        // The new angle is taken over, but without a width no compensating position can be worked
        // out, so the position stays.
        QCOMPARE(m_gate->position(), 500);
        QCOMPARE(m_gate->depth(), 500);
        QCOMPARE(m_gate->boundingRect(), QRect());
        Recorder recorder(m_pane->size());
        QCOMPARE(paintRecorded(m_gate, recorder)->lines, QList<QLineF>());
        // Nothing is written, now or later: the steps started no write.
        QVERIFY(!m_gate->writeTimer()->isActive());
        QCOMPARE(cursorWrites(), QList<Write>());
        newLine();
        QVERIFY(m_line->keyPress(Qt::Key_Right, 1));
        Recorder lineRecorder(m_pane->size());
        QCOMPARE(paintRecorded(m_line, lineRecorder)->lines, QList<QLineF>());
        // The line's step is written all the same, once its delay ends; no
        // other write is pending after it.
        QTRY_COMPARE_WITH_TIMEOUT(cursorWrites(), (QList<Write>{{S::M_MODE_POS, "520"}}), 10000);
        QVERIFY(!m_line->writeTimer()->isActive());
        QCOMPARE(cursorWrites(), (QList<Write>{{S::M_MODE_POS, "520"}}));
        QVERIFY(m_unit.pushValue(S::M_MODE_POS, "500"));
    }

    void pictures()
    {
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        QVERIFY(m_unit.pushValue(S::BASELINE, "-30:30"));
        QVERIFY(m_unit.pushValue(S::FLOW_SPACING, "10"));
        gateSettings(400, 500, 120, 15);
        newGate();
        // The gate in the pen of each state, where the gate lies: released,
        // moving (another colour), resizing (the moving colour, dashed, so
        // fewer of its pixels).
        const auto gatePixels = [this](const QImage &shot, const QColor &colour) {
            return Picture::pixelsOf(shot, Picture::placeOf(m_pane, m_gate->boundingRect()), colour);
        };
        // defaultPen() follows the gate's state, so this colour has to be read before the Select
        // key changes it.
        const QColor released = m_gate->defaultPen().color();
        QImage shot = renderScreen();
        QVERIFY(gatePixels(shot, released) > 100);
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR), QStringLiteral("gate_released")));
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        const QColor moving = m_gate->defaultPen().color();
        QVERIFY(moving != released);
        shot = renderScreen();
        const int solid = gatePixels(shot, moving);
        QVERIFY(solid > 100);
        QCOMPARE(gatePixels(shot, released), 0);
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR), QStringLiteral("gate_moving")));
        QVERIFY(m_gate->keyPress(KeyContainer::Key_Select, 1));
        shot = renderScreen();
        const int dashed = gatePixels(shot, m_gate->defaultPen().color());
        // The upper bound, four fifths of the solid count, tells dashes from a solid line; the
        // lower one of 30 pixels tells them from nothing painted.
        QVERIFY2(dashed > 30 && dashed < solid * 4 / 5, qPrintable(QStringLiteral("%1 of %2").arg(dashed).arg(solid)));
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR), QStringLiteral("gate_resizing")));
        host().removeDrawing(m_gate);
        m_gate = nullptr;
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B+M"));
        newLine();
        // The M-mode line in the OEM colour along its whole scan line: from
        // the image's top on a linear probe, from the sector's inner radius
        // on a sector probe, with nothing between the apex and that radius.
        const auto linePixels = [this](const QImage &shot, const QRect &rect) {
            return Picture::pixelsOf(shot, Picture::placeOf(m_pane, rect), m_line->defaultPen().color());
        };
        shot = renderScreen();
        QLine line = m_line->line();
        QCOMPARE(line.dx(), 0);
        QCOMPARE(line.y1(), int(m_line->ultrasoundImageArea().top()));
        // A vertical line one pixel wide has about as many pixels as its height; nine tenths of
        // them must show the colour.
        QVERIFY(linePixels(shot, m_line->boundingRect()) >= line.dy() * 9 / 10);
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR), QStringLiteral("mmode_line")));
        sectorImage();
        newLine();
        shot = renderScreen();
        line = m_line->line();
        // The ray starts 10 + 30 = 40 pixels below UltraSoundY() and the image 20 pixels below it,
        // which leaves 20 pixels between them.
        QVERIFY(line.y1() > m_line->ultrasoundImageArea().top() + 10);
        // The longer of the two extents counts, because a slanted line one pixel wide has one
        // pixel per row or per column, whichever are more.
        QVERIFY(linePixels(shot, m_line->boundingRect()) >= qMax(qAbs(line.dx()), qAbs(line.dy())) * 9 / 10);
        // Seven pixels wide around the start of the ray and ending just above it, so the line's
        // own pixels are not counted.
        const QRect aboveTheRay(line.x1() - 3, int(m_line->ultrasoundImageArea().top()), 7,
            line.y1() - 2 - int(m_line->ultrasoundImageArea().top()));
        QCOMPARE(linePixels(shot, aboveTheRay), 0);
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR), QStringLiteral("mmode_line_sector")));
    }
};

QTEST_MAIN(TestLineDrawings)
#include "tst_linedrawings.moc"
