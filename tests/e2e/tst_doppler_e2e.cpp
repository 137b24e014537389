// Colour Doppler of the built QtFrontEnd, driven only by keys through the
// hardware monitor's port 5678: the Doppler key puts the colour box on the
// composed picture and hands its edges to the control manager, the arrows
// move and resize it with one delayed write after the last key, and a frozen
// image keeps it where it is. The stand-in records what it was asked, in
// order. The process runs once on a one-row unit and once on a two-row one
// (VELTRIN_TEST_MODEL_ID).
#include "EndToEndTest.h"

#include <QTest>

#include <array>
#include <chrono>
#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

const S::SettingId kEdgeIds[] = {S::P1_ROI, S::P2_ROI, S::R1_ROI, S::R2_ROI};
// The box writes its edges this long after the last change. A coarse timer
// may fire up to 5 % early (and a millisecond more); the soonest taken
// leaves room beyond that.
constexpr int kWriteDelayMs = 500;
constexpr int kWriteSoonestMs = kWriteDelayMs - 50;
// Quiet for longer than that: a write still to come would have come.
constexpr int kPastTheWriteMs = kWriteDelayMs + 400;
// The keypad's Doppler key (KeyContainer::Key_Doppler).
constexpr int kDoppler = Qt::Key_ScrollLock;
} // namespace

class TestDopplerEndToEnd : public EndToEndTest
{
    Q_OBJECT

    UnitModel m_model;
    // The edges as the control manager last heard them: left, right, top,
    // bottom in millionths.
    std::array<int, 4> m_edges{};

    // The box's writes and region requests, in order: "P1_ROI=v/format" and
    // "roi".
    QStringList boxTrace()
    {
        return requests({T::CFG_MSG_SET, T::CTL_MSG_SET_ROI},
            [](int id) { return std::find(std::begin(kEdgeIds), std::end(kEdgeIds), id) != std::end(kEdgeIds); });
    }

    // The trace one group of the box must give: the edges that changed from
    // m_edges to edges, in the order P1, P2, R1, R2, staged, then one region
    // request. m_edges follows.
    QStringList group(const std::array<int, 4> &edges)
    {
        QStringList steps;
        for (int i = 0; i < 4; ++i) {
            if (edges[i] != m_edges[i])
                steps << QStringLiteral("%1=%2/0").arg(QString::fromLatin1(S::settingName(kEdgeIds[i]))).arg(edges[i]);
        }
        m_edges = edges;
        return steps << QStringLiteral("roi");
    }

    std::array<int, 4> lastRequest()
    {
        const QList<std::array<int32_t, 4>> requests = cm().roiRequests();
        if (requests.isEmpty())
            return {};
        const std::array<int32_t, 4> &r = requests.last();
        return {r[0], r[1], r[2], r[3]};
    }

    int step(S::SettingId id) { return cm().limits(id).step(); }

    // Where the box's edges lie on the screen: the image area's fractions.
    static QRect boxOnScreen(const std::array<int, 4> &edges)
    {
        const auto at = [](int origin, int extent, int edge) { return origin + qRound(extent * (edge / 1e6)); };
        return QRect(QPoint(at(kImageArea.left(), kImageArea.width(), edges[0]),
                         at(kImageArea.top(), kImageArea.height(), edges[2])),
            QPoint(at(kImageArea.left(), kImageArea.width(), edges[1]),
                at(kImageArea.top(), kImageArea.height(), edges[3])));
    }

    // The bounding rectangle of the image area's overlay pixels whose alpha
    // differs between two overlays (away from the area's bottom rows).
    QRect changedBounds(const QByteArray &before, const QByteArray &after) const
    {
        QRect bounds;
        if (before.size() != after.size() || after.isEmpty())
            return bounds;
        for (int y = kImageArea.top(); y <= kImageArea.bottom() - 8; ++y) {
            for (int x = kImageArea.left(); x <= kImageArea.right(); ++x) {
                const qsizetype at = qsizetype(y) * m_model.width + x;
                if (before.at(at) != after.at(at))
                    bounds |= QRect(x, y, 1, 1);
            }
        }
        return bounds;
    }

    // Waits for one region request after the keys, and the quiet after it.
    bool awaitGroup(int requestsBefore)
    {
        if (!QTest::qWaitFor([&] { return cm().roiRequests().size() > requestsBefore; }, 10000))
            return false;
        return m_run->unit.waitQuiet(kPastTheWriteMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv(
            "VELTRIN_SHM_PREFIX", "tst_doppler_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        if (qEnvironmentVariable("VELTRIN_TEST_MODEL_ID") == QLatin1String(kTwoRowModel.id))
            m_model = kTwoRowModel;
        m_run = std::make_unique<FrontEndOnUnit>(true, Faults{}, m_model);
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        // Colour Doppler for this probe, a linear one scanning straight down
        // (the box an upright parallelogram), and edges off the step grid,
        // so that the box's first write changes each of them.
        cm().setLimits(S::CFM, S::SettingLimits(QVariant(QByteArray("0")), 0, 1, 1, true));
        cm().setValue(S::CFM, "0");
        for (int i = 0; i < 4; ++i) {
            const S::SettingLimits live = cm().limits(kEdgeIds[i]);
            const int edge = live.minimum() + (i % 2 ? 100 : 30) * live.step() + live.step() / 3;
            cm().setValue(kEdgeIds[i], QByteArray::number(edge));
            m_edges[i] = edge;
        }
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, m_model.height - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    // One road, in order: each step starts from where the last one left the
    // box.
    void dopplerKeyThenArrowsThenFreeze()
    {
        // The Doppler key: the box on the picture, its snapped edges written
        // and requested at once.
        const QByteArray before = m_run->unit.overlayAlpha();
        cm().clearReceived();
        QVERIFY(press(kDoppler));
        QCOMPARE(cm().roiRequests().size(), 1);
        std::array<int, 4> edges = lastRequest();
        for (int i = 0; i < 4; ++i)
            QVERIFY2(edges[i] != m_edges[i], "the box's edges are on the step grid");
        QStringList expected = group(edges);
        QCOMPARE(boxTrace(), expected);
        const QRect box = boxOnScreen(edges);
        QRect drawn;
        QTRY_VERIFY_WITH_TIMEOUT((drawn = changedBounds(before, m_run->unit.overlayAlpha())).isValid(), 10000);
        const QString where = QStringLiteral("drawn %1,%2 %3x%4, box %5,%6 %7x%8")
                                  .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())
                                  .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
        QVERIFY2(qAbs(drawn.left() - box.left()) <= 3 && qAbs(drawn.right() - box.right()) <= 3
                && qAbs(drawn.top() - box.top()) <= 3 && qAbs(drawn.bottom() - box.bottom()) <= 3,
            qPrintable(where));
        // The outline is opaque on the screen too, and inside it the scan
        // shows through as before.
        const QByteArray after = m_run->unit.overlayAlpha();
        const int middle = box.center().x();
        int outlineY = -1;
        for (int y = box.top() - 3; y <= box.top() + 3 && outlineY < 0; ++y) {
            if (uchar(after.at(qsizetype(y) * m_model.width + middle)) > 0)
                outlineY = y;
        }
        QVERIFY2(outlineY >= 0, qPrintable(where));
        QVERIFY(m_run->unit.screenAlpha(middle, outlineY) > 0);
        QCOMPARE(m_run->unit.screenAlpha(box.center().x(), box.center().y()),
            int(uchar(before.at(qsizetype(box.center().y()) * m_model.width + box.center().x()))));

        // Three quick steps right: one group half a second after the last,
        // both side edges three steps further. The time runs from before the
        // keys were sent to when the region request reached the stand-in, so
        // the delay the box started at the last key lies wholly inside it,
        // however late this test gets round to the keys or to looking.
        cm().clearReceived();
        const auto sent = std::chrono::steady_clock::now();
        QVERIFY(m_run->sendKeys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}));
        QVERIFY(awaitGroup(0));
        const qint64 afterMs = arrivedAfterMs(sent, T::CTL_MSG_SET_ROI);
        QVERIFY2(afterMs >= kWriteSoonestMs && afterMs < 5000, qPrintable(QString::number(afterMs)));
        QCOMPARE(cm().roiRequests().size(), 1);
        edges = m_edges;
        edges[0] += 3 * step(S::P1_ROI);
        edges[1] += 3 * step(S::P2_ROI);
        QCOMPARE(lastRequest(), edges);
        expected = group(edges);
        QCOMPARE(boxTrace(), expected);

        // Return, then Up: one step taller.
        cm().clearReceived();
        QVERIFY(press(Qt::Key_Return));
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(awaitGroup(0));
        QCOMPARE(cm().roiRequests().size(), 1);
        const std::array<int, 4> taller = lastRequest();
        QCOMPARE(taller[0], m_edges[0]);
        QCOMPARE(taller[1], m_edges[1]);
        const int grown = (taller[3] - taller[2]) - (m_edges[3] - m_edges[2]);
        QVERIFY2(grown == step(S::R1_ROI) || grown == step(S::R2_ROI), qPrintable(QString::number(grown)));
        expected = group(taller);
        QCOMPARE(boxTrace(), expected);

        // Frozen: the arrows move nothing and nothing is written.
        cm().setValue(S::SCANNING_FROZEN, "1", true);
        QVERIFY(m_run->frontEndHas(S::SCANNING_FROZEN, "1"));
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(press(Qt::Key_Right));
        // Nothing, not even once the front end has run the timers its box
        // writes with would have fired.
        QVERIFY(m_run->waitForFrontEndTime(kWriteDelayMs));
        QVERIFY2(boxTrace().isEmpty(), qPrintable(boxTrace().join(u'|')));
        QVERIFY(cm().roiRequests().isEmpty());

        // Live again: the box takes the arrows again, still resizing.
        cm().setValue(S::SCANNING_FROZEN, "0", true);
        QVERIFY(m_run->frontEndHas(S::SCANNING_FROZEN, "0"));
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(awaitGroup(0));
        QCOMPARE(cm().roiRequests().size(), 1);
        const std::array<int, 4> again = lastRequest();
        const int grownAgain = (again[3] - again[2]) - (m_edges[3] - m_edges[2]);
        QVERIFY2(grownAgain > 0, qPrintable(QString::number(grownAgain)));
        expected = group(again);
        QCOMPARE(boxTrace(), expected);
    }
};

QTEST_GUILESS_MAIN(TestDopplerEndToEnd)
#include "tst_doppler_e2e.moc"
