// The image area of the built QtFrontEnd, driven from outside: the control
// manager's stand-in pushes the needle guide's settings and records the zoom
// requests; the keys come from the hardware monitor on port 5678; what the
// front end draws is read back from the video pipeline's overlay buffers.
#include "EndToEndTest.h"
#include "HardwareMonitorSim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace {
using namespace e2e;
using S = Cfg_Settings;

// The ZOL3 model's image area under the top bar.
// The keypad's codes of the keys used here.
constexpr int kZoom = '\'';

// The opaque pixels of the overlay in rows [top, bottom] of the image area,
// as x positions.
QList<int> opaqueColumns(const QByteArray &alpha, int top, int bottom)
{
    QList<int> columns;
    if (alpha.isEmpty())
        return columns;
    for (int y = top; y <= bottom; ++y) {
        for (int x = kImageArea.left(); x <= kImageArea.right(); ++x) {
            if (uchar(alpha.at(y * kWidth + x)) == 255)
                columns << x;
        }
    }
    return columns;
}

// The bounding rectangle of the opaque overlay pixels inside the image area
// (away from its bottom row, where the dual view's bar would lie).
QRect opaqueBounds(const QByteArray &alpha)
{
    QRect bounds;
    if (alpha.isEmpty())
        return bounds;
    for (int y = kImageArea.top(); y <= kImageArea.bottom() - 8; ++y) {
        for (int x = kImageArea.left(); x <= kImageArea.right(); ++x) {
            if (uchar(alpha.at(y * kWidth + x)) == 255)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool allWithin(const QList<int> &columns, int from, int to)
{
    return !columns.isEmpty()
        && std::all_of(columns.begin(), columns.end(), [&](int x) { return x >= from && x <= to; });
}
} // namespace

class TestImageArea : public EndToEndTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv("VELTRIN_SHM_PREFIX", "tst_imagearea_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        // The image geometry the control manager gives, and no guide yet.
        m_run->unit.seedImageArea();
        QVERIFY2(m_run->start(), m_run->why());
        // The screen is up once the overlay shows the soft-key bar.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void needleGuideReachesTheOverlay()
    {
        const int centre = kImageArea.left() + kImageArea.width() / 2;
        const int top = kImageArea.top() + 2;
        const int bottom = kImageArea.bottom() - 2;
        QVERIFY(opaqueColumns(m_run->unit.overlayAlpha(), top, bottom).isEmpty());

        cm().setValue(S::GUIDE_ANGLE, "0", true);
        cm().setValue(S::NEEDLE_GUIDE, "On", true);
        // Upright through the image's centre, dashed: opaque rows and gaps.
        QTRY_VERIFY_WITH_TIMEOUT(
            allWithin(opaqueColumns(m_run->unit.overlayAlpha(), top, bottom), centre - 2, centre + 2), 10000);
        const QByteArray alpha = m_run->unit.overlayAlpha();
        int opaqueRows = 0;
        for (int y = top; y <= bottom; ++y)
            opaqueRows += uchar(alpha.at(y * kWidth + centre)) == 255;
        QVERIFY2(opaqueRows > (bottom - top) / 5 && opaqueRows < (bottom - top) * 3 / 4,
            qPrintable(QString::number(opaqueRows)));
        const QImage screen = m_run->unit.screen();
        for (int y = top; y <= bottom; ++y) {
            if (uchar(alpha.at(y * kWidth + centre)) == 255) {
                QCOMPARE(QColor(screen.pixel(centre, y)), QColor(Qt::darkRed));
                break;
            }
        }
        screen.copy(kImageArea).save(QStringLiteral(RENDER_DIR "/guide_overlay_0_zol3.png"));

        cm().setValue(S::NEEDLE_GUIDE, "Off", true);
        QTRY_VERIFY_WITH_TIMEOUT(opaqueColumns(m_run->unit.overlayAlpha(), top, bottom).isEmpty(), 10000);

        // A negative angle leans the top to the right. (A pushed angle is
        // only stored; the guide shows it when it is next drawn.)
        cm().setValue(S::GUIDE_ANGLE, "-20", true);
        cm().setValue(S::NEEDLE_GUIDE, "On", true);
        QTRY_VERIFY_WITH_TIMEOUT(
            allWithin(opaqueColumns(m_run->unit.overlayAlpha(), top, top + 60), centre + 20, kImageArea.right()),
            10000);
        QVERIFY(
            allWithin(opaqueColumns(m_run->unit.overlayAlpha(), bottom - 60, bottom), kImageArea.left(), centre - 20));
        m_run->unit.screen().copy(kImageArea).save(QStringLiteral(RENDER_DIR "/guide_overlay_minus20_zol3.png"));

        cm().setValue(S::NEEDLE_GUIDE, "Off", true);
        QTRY_VERIFY_WITH_TIMEOUT(opaqueColumns(m_run->unit.overlayAlpha(), top, bottom).isEmpty(), 10000);
        cm().setValue(S::GUIDE_ANGLE, "0", true);
    }

    void zoomBoxThroughTheKeypad()
    {
        sim::HardwareMonitorSim monitor;
        cm().clearReceived();
        QVERIFY(monitor.sendKey(kZoom));
        // The box shows: 16 x 12 inside a 2-pixel outline.
        QRect outline;
        QTRY_VERIFY_WITH_TIMEOUT((outline = opaqueBounds(m_run->unit.overlayAlpha())).isValid(), 10000);
        QVERIFY2(qAbs(outline.width() - 18) <= 1 && qAbs(outline.height() - 14) <= 1,
            qPrintable(QStringLiteral("%1x%2").arg(outline.width()).arg(outline.height())));
        const QPoint corner = outline.topLeft() + QPoint(1, 1);
        for (int key :
            {int(Qt::Key_Return), int(Qt::Key_Right), int(Qt::Key_Right), int(Qt::Key_Right), int(Qt::Key_Return)})
            QVERIFY(monitor.sendKey(key));
        // The box in pane coordinates, grown to 19 x 14.
        QTRY_COMPARE_WITH_TIMEOUT(cm().zoomArea().size(), QSize(19, 14), 10000);
        const QPoint sent = cm().zoomArea().topLeft() + kImageArea.topLeft();
        QVERIFY2((sent - corner).manhattanLength() <= 2,
            qPrintable(
                QStringLiteral("sent %1,%2 drawn %3,%4").arg(sent.x()).arg(sent.y()).arg(corner.x()).arg(corner.y())));
        QCOMPARE(m_run->unit.receivedCount(T::CTL_MSG_SET_ZOOM), 1);
        // The box is gone from the overlay.
        QTRY_VERIFY_WITH_TIMEOUT(!opaqueBounds(m_run->unit.overlayAlpha()).isValid(), 10000);

        // Zoom again: the whole screen.
        QVERIFY(monitor.sendKey(kZoom));
        QTRY_COMPARE_WITH_TIMEOUT(cm().zoomArea(), QRect(0, 0, kWidth, kHeight), 10000);
        QCOMPARE(m_run->unit.receivedCount(T::CTL_MSG_SET_ZOOM), 2);
    }

    void noZoomOnAFrozenImage()
    {
        cm().setValue(S::SCANNING_FROZEN, "1", true);
        QVERIFY(m_run->frontEndHas(S::SCANNING_FROZEN, "1"));
        cm().clearReceived();
        QVERIFY(press(kZoom));
        // Refused: the error message and its beep, once the key has been
        // handled; nothing asked to zoom by then.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.sounds().contains(AUDIO_ERROR), 10000);
        QCOMPARE(m_run->unit.receivedCount(T::CTL_MSG_SET_ZOOM), 0);
        cm().setValue(S::SCANNING_FROZEN, "0", true);
    }
};

QTEST_GUILESS_MAIN(TestImageArea)
#include "tst_imagearea.moc"
