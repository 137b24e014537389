// The caliper menu of the built QtFrontEnd, driven from outside: the keys
// come from the hardware monitor on port 5678, the control manager's
// stand-in records what the front end tells it, and what it draws is read
// back from the screen it mirrors and the video pipeline's overlay buffers.
#include "EndToEndTest.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

// The ZOL3 model's image area under the top bar; one row of seven soft keys.
constexpr int kCaliper = ']';
constexpr int kDist = Qt::Key_F1;
constexpr int kArea = Qt::Key_F2;
constexpr int kTable = Qt::Key_F3;
constexpr int kCalcs = Qt::Key_F4;
constexpr int kLaLo = Qt::Key_F1; // of the calculations menu
constexpr int kEdit = Qt::Key_F5;
constexpr int kClearAll = Qt::Key_F4; // of the edit menu
constexpr int kBack = Qt::Key_F7;
const QColor kGreen(0, 150, 0);

bool isGreen(const QImage &screen, int x, int y)
{
    const QRgb p = screen.pixel(x, y);
    return qAlpha(p) == 255 && (p & 0x00ffffffu) == (kGreen.rgb() & 0x00ffffffu);
}

// The bounding rectangle of the green pixels inside rect.
QRect greenBounds(const QImage &screen, const QRect &rect)
{
    QRect bounds;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (isGreen(screen, x, y))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The pixels inside rect in the blue of a drawing in progress.
int selectedPixels(const QImage &screen, const QRect &rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            n += qAlpha(p) == 255 && qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
        }
    }
    return n;
}

int countOf(const QImage &screen, const QColor &colour)
{
    int n = 0;
    for (int y = kImageArea.top(); y <= kImageArea.bottom(); ++y) {
        for (int x = kImageArea.left(); x <= kImageArea.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            n += qAlpha(p) == 255 && (p & 0x00ffffffu) == (colour.rgb() & 0x00ffffffu);
        }
    }
    return n;
}

// The rows of opaque overlay pixels inside rect, as their extent: an empty
// rectangle when there are none.
QRect opaqueExtent(const QByteArray &alpha, const QRect &rect)
{
    QRect extent;
    if (alpha.isEmpty())
        return extent;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (uchar(alpha.at(y * kWidth + x)) == 255)
                extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}
} // namespace

class TestCalipersE2e : public EndToEndTest
{
    Q_OBJECT

    // The pointer in screen coordinates, as the arrows moved it.
    QPoint m_pointer;

    // Keys in a row, as a hand on the keypad sends them: each taken by the
    // front end before the next, none waited for beyond that.
    bool send(int key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            if (!m_run->sendKey(key))
                return false;
        return true;
    }

    // Moves the pointer by arrow presses while a drawing is in progress:
    // Left and Up move it step (1) pixels, Right and Down step + 1.
    bool arrows(int right, int down, int left = 0, int up = 0)
    {
        m_pointer += QPoint(2 * right - left, 2 * down - up);
        return send(Qt::Key_Right, right) && send(Qt::Key_Down, down) && send(Qt::Key_Left, left)
            && send(Qt::Key_Up, up);
    }

    QImage settledScreen()
    {
        m_run->unit.waitQuiet();
        return m_run->unit.screen();
    }

    // A throwaway distance carries the pointer by (right, down) presses;
    // the edit menu's "Clear All" takes it off again.
    bool carryPointer(int right, int down, int left = 0)
    {
        return send(Qt::Key_Return) && arrows(right, down, left) && send(Qt::Key_Return) && send(kEdit)
            && send(kClearAll) && send(kBack);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv(
            "VELTRIN_SHM_PREFIX", "tst_calipers_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        sim::ControlManagerSim &cm = m_run->unit.controlManager();
        m_run->unit.seedImageArea();
        cm.setValue(S::QUICK_MEASURE, "Dist");
        cm.setValue(S::PATIENT_SPECIES, "Sheep");
        cm.setValue(S::SPECIES_TABLE_NAME, "Bovine");
        cm.setValue(S::TABLE_NAME, "None");
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void caliperKeyFreezesAndTellsTheControlManager()
    {
        sim::ControlManagerSim &cm = m_run->unit.controlManager();
        cm.clearReceived();
        QVERIFY(send(kCaliper));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::DRAWING_ACTIVE, "1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::SCANNING_FROZEN, "1"), 10000);
        QVERIFY(!m_run->unit.receivedSetting(S::DRAWING_ACTIVE, "0"));
    }

    void distancesFollowTheArrows()
    {
        // Where the pointer is: a distance of no length marks it.
        QVERIFY(send(Qt::Key_Return) && send(Qt::Key_Return));
        const QRect mark = greenBounds(settledScreen(), kImageArea);
        QVERIFY(mark.isValid());
        m_pointer = mark.center();
        QVERIFY(send(kEdit) && send(kClearAll) && send(kBack));
        QVERIFY(kImageArea.adjusted(0, 0, -150, -100).contains(m_pointer));

        // Three horizontal distances, each on its own row: 40 pixels by
        // Right alone, 40 by Right and Left, 20 by Right alone.
        struct Case {
            int right;
            int left;
        };
        QList<int> spans;
        const QList<Case> cases = {{20, 0}, {30, 20}, {10, 0}};
        for (const Case &c : cases) {
            const QPoint start = m_pointer;
            QVERIFY(send(Qt::Key_Return));
            QVERIFY(arrows(c.right, 0, c.left));
            QVERIFY(send(Qt::Key_Return));
            const int length = m_pointer.x() - start.x();
            // The pointer leaves the line's row on a throwaway distance
            // straight down, so that both end crosses show.
            QVERIFY(send(Qt::Key_Return) && arrows(0, 10) && send(Qt::Key_Return));
            const QImage screen = settledScreen();
            // From the left arm of the start cross to the right arm of the
            // end cross.
            const QRect row = greenBounds(screen, QRect(start.x() - 30, start.y(), length + 60, 1));
            spans << row.width();
            if (spans.size() == 1) {
                // The value box: a black box of text beside the line.
                QVERIFY(countOf(screen, Qt::black) > 100);
                screen.copy(kImageArea).save(QStringLiteral(RENDER_DIR "/caliper_distance_zol3.png"));
            }
            // Cleared, and back to the line's start, 20 pixels lower.
            QVERIFY(send(kEdit) && send(kClearAll) && send(kBack));
            QVERIFY(carryPointer(0, 0, length));
            QCOMPARE(m_pointer, start + QPoint(0, 20));
        }
        QVERIFY2(spans.at(0) > 40, qPrintable(QString::number(spans.at(0))));
        // Right moves two pixels, Left one: the first two are as long, and
        // the first is 20 pixels longer than the third.
        QCOMPARE(spans.at(1), spans.at(0));
        QCOMPARE(spans.at(0) - spans.at(2), 20);
    }

    void anAreaTracedWithTheArrowsClosesItself()
    {
        QVERIFY(send(kArea));
        const QPoint start = m_pointer;
        const QRect around(start.x() - 20, start.y() - 20, 120, 80);
        QVERIFY(send(Qt::Key_Return));
        // Right 30, down 30, left 30: three sides traced, in the colour of
        // the drawing in progress, and no value yet.
        QVERIFY(arrows(15, 15, 30));
        QImage screen = settledScreen();
        const int tracing = selectedPixels(screen, around);
        QVERIFY(tracing > 0);
        // Up to 5 pixels below the start: within 9 of it after going further
        // than 20, so the outline closes and its value box shows.
        QVERIFY(arrows(0, 0, 0, 25));
        screen = settledScreen();
        screen.copy(kImageArea).save(QStringLiteral(RENDER_DIR "/caliper_area_closed_zol3.png"));
        QVERIFY2(selectedPixels(screen, around) > tracing + 200, qPrintable(QString::number(tracing)));
        // Closed, the next select commits it.
        QVERIFY(send(Qt::Key_Return));
        screen = settledScreen();
        QCOMPARE(selectedPixels(screen, around), 0);
        const QRect outline = greenBounds(screen, around);
        QVERIFY2(outline.width() >= 28 && outline.height() >= 28,
            qPrintable(QStringLiteral("%1x%2").arg(outline.width()).arg(outline.height())));
        screen.copy(kImageArea).save(QStringLiteral(RENDER_DIR "/caliper_area_zol3.png"));
        QVERIFY(send(kDist));
    }

    void aCalculationShowsItsPromptThenItsResultAtTheTopLeft()
    {
        // Away from the corner where the calculation writes.
        QVERIFY(carryPointer(120, 0));
        const QRect corner(kImageArea.left(), kImageArea.top(), 250, 250);
        QVERIFY(m_pointer.x() > corner.right() + 20);
        m_run->unit.waitQuiet();
        QVERIFY(!opaqueExtent(m_run->unit.overlayAlpha(), corner).isValid());

        QVERIFY(send(kCalcs));
        QVERIFY(send(kLaLo));
        // "Draw LA": one line.
        QRect prompt;
        QTRY_VERIFY_WITH_TIMEOUT((prompt = opaqueExtent(m_run->unit.overlayAlpha(), corner)).isValid(), 10000);
        QVERIFY2(prompt.height() < 30, qPrintable(QString::number(prompt.height())));
        QVERIFY(prompt.left() < kImageArea.left() + 10);

        // LA, then AO.
        QVERIFY(send(Qt::Key_Return) && arrows(30, 0) && send(Qt::Key_Return));
        QVERIFY(send(Qt::Key_Return) && arrows(0, 20) && send(Qt::Key_Return));
        // "LA: ..mm", "AO: ..mm", "LA/AO: ..%": three lines.
        m_run->unit.waitQuiet();
        QTRY_VERIFY_WITH_TIMEOUT(
            opaqueExtent(m_run->unit.overlayAlpha(), corner).height() > 5 * prompt.height() / 2, 10000);
        settledScreen().copy(kImageArea).save(QStringLiteral(RENDER_DIR "/caliper_lalo_zol3.png"));
    }

    void tableDialogStoresTheSpeciesAndAChosenTable()
    {
        sim::ControlManagerSim &cm = m_run->unit.controlManager();
        QVERIFY(send(kTable));
        // The patient's species is a table species: it is shown and stored.
        QTRY_COMPARE_WITH_TIMEOUT(cm.value(S::SPECIES_TABLE_NAME), QByteArray("Sheep"), 10000);
        // To the table row; Right steps over "BoorlaXMerino (BPD)", which
        // has no data, to "BoorlaXMerino (TD)".
        QVERIFY(send(Qt::Key_Down));
        QVERIFY(send(Qt::Key_Right));
        QTRY_COMPARE_WITH_TIMEOUT(cm.value(S::TABLE_NAME), QByteArray("BoorlaXMerino (TD)"), 10000);
        settledScreen().save(QStringLiteral(RENDER_DIR "/caliper_table_zol3.png"));
        // The opening key closes it.
        QVERIFY(send(kTable));
        m_run->unit.waitQuiet();
    }

    void caliperKeyAgainEndsDrawingAndClearsTheImage()
    {
        QVERIFY(countOf(settledScreen(), kGreen) > 0);
        m_run->unit.controlManager().clearReceived();
        QVERIFY(send(kCaliper));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::DRAWING_ACTIVE, "0"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::SCANNING_FROZEN, "0"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(countOf(settledScreen(), kGreen), 0, 10000);
    }
};

QTEST_GUILESS_MAIN(TestCalipersE2e)
#include "tst_calipers_e2e.moc"
