// The four overlays that live from the start of the screen: the needle guide,
// the zoom box with its zoom requests, the probe banner and the clinic banner
// file for the control manager.
#include "ImageAreaTest.h"

#include "PictureChecks.h"

#include "ClinicDrawing.h"
#include "DeviceRoot.h"
#include "GuideDrawing.h"
#include "KeyContainer.h"
#include "OemConfig.h"
#include "ProbeDrawing.h"
#include "Settings.h"
#include "StdoutCapture.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "ZoomDrawing.h"
#include "mainwindow.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>

#include <atomic>
#include <csignal>

#include <sys/resource.h>

namespace {
using S = Cfg_Settings;

// The sounds the settings facade asked for (the error beep at a limit).
QList<int> g_beeps;
// Installed as the settings' audio hook. guideAtItsLimitBeeps() clears the list before it counts.
void recordBeep(userAudioSounds sound)
{
    g_beeps << int(sound);
}
using T = Ctl_MsgTypes;

// Settings are pushed and written back as text, so numbers are turned into decimal digits both for
// sending and for comparing.
QByteArray number(int value)
{
    return QByteArray::number(value);
}

QString bannerPath()
{
    return DeviceRoot::path(QStringLiteral("/tmp/clinicname.jpg"));
}

// Gives empty bytes when the file cannot be opened, so a caller's size check fails in that case
// too.
QByteArray readBanner()
{
    QFile file(bannerPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The banner file as a picture (bytes blue, green, red, alpha per pixel).
QImage bannerPicture(const QByteArray &bytes)
{
    const int width = Veltrin::getScreenWidth();
    const int height = Veltrin::getBottomMenuBarHeight();
    // The size has to match exactly before the bytes are wrapped, because QImage takes the buffer
    // as it is and would read past the end of a shorter one.
    if (bytes.size() != width * height * 4)
        return QImage();
    // The image only borrows the bytes, so a deep copy is returned that stays valid after they are
    // gone. On a little-endian machine Format_ARGB32 lies in memory as blue, green, red, alpha.
    QImage image(reinterpret_cast<const uchar *>(bytes.constData()), width, height, width * 4, QImage::Format_ARGB32);
    return image.copy();
}
} // namespace

// All tests work on the same four overlays, and no cleanup slot runs between them. Each test
// therefore puts back what it changed: the guide at (0, 0) and hidden, the zoom box disabled, the
// image over the whole screen. A failed check returns before that, so failures in later tests may
// only be its echo.
class TestOverlays : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    VideoPane *m_pane = nullptr;
    GuideDrawing *m_guide = nullptr;
    ZoomDrawing *m_zoom = nullptr;
    ProbeDrawing *m_probe = nullptr;
    ClinicDrawing *m_clinic = nullptr;

    VideoPaneDrawing &host() { return m_pane->drawing; }

    // The image over the whole screen, as the stand-in seeds it.
    void wholeScreenImage()
    {
        // The far corner is inclusive, hence the - 1: columns 0 to width - 1 make up the full
        // width. A failed QVERIFY in this helper marks the test failed but returns only from the
        // helper.
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_X1, "0"));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_Y1, number(Veltrin::UltraSoundY())));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_X2, number(Veltrin::UltraSoundWidth() - 1)));
        QVERIFY(m_unit.pushValue(S::ULTRASOUND_Y2, number(Veltrin::UltraSoundY() + Veltrin::UltraSoundHeight() - 1)));
    }

    void guideAt(int position, int angle)
    {
        QVERIFY(m_unit.pushValue(S::GUIDE_POSITION, number(position)));
        QVERIFY(m_unit.pushValue(S::GUIDE_ANGLE, number(angle)));
    }

    void mouseMove(Drawing *drawing, const QPoint &at)
    {
        // The event goes straight to the drawing rather than through the host, so the overlay need
        // not be selected to receive it.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), m_pane->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        drawing->mouseMoveEvent(&move);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        Settings::setAudioHook(recordBeep);
        m_pane = showPane();
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/tmp"))));
        // Pushed before the guide is begun, so that it starts hidden and unselectable, as checked
        // below.
        QVERIFY(m_unit.pushValue(S::NEEDLE_GUIDE, "Off"));
        m_guide = host().beginDrawing<GuideDrawing>(true);
        m_zoom = host().beginDrawing<ZoomDrawing>(true);
        m_probe = host().beginDrawing<ProbeDrawing>(true);
        m_clinic = host().beginDrawing<ClinicDrawing>(true);
        QCOMPARE(host().selectedDrawing(), nullptr);
        QVERIFY(!m_guide->visible());
        QVERIFY(!m_guide->selectable());
        QVERIFY(!m_zoom->visible());
        wholeScreenImage();
    }

    void guideFollowsNeedleGuide()
    {
        QVERIFY(m_unit.pushValue(S::NEEDLE_GUIDE, "On"));
        QVERIFY(m_guide->visible());
        // Switched on, it cannot be hidden.
        m_guide->setVisible(false);
        QVERIFY(m_guide->visible());
        // Lower case counts as well: "off" hides the guide just as "Off" kept it hidden at the
        // start.
        QVERIFY(m_unit.pushValue(S::NEEDLE_GUIDE, "off"));
        QVERIFY(!m_guide->visible());
        // Switched off, the guide menu may show it.
        m_guide->setVisible(true);
        QVERIFY(m_guide->visible());
        m_guide->setVisible(false);
    }

    void guideLine_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("angle");
        QTest::newRow("centre, upright") << 0 << 0;
        QTest::newRow("shifted right") << 50 << 0;
        QTest::newRow("beyond the left edge") << -5000 << 0;
        QTest::newRow("beyond the right edge") << 5000 << 0;
    }

    void guideLine()
    {
        QFETCH(int, position);
        QFETCH(int, angle);
        const QRectF area = m_guide->ultrasoundImageArea();
        double x = area.center().x() + position;
        // The expected column is worked out here independently. For an image 800 wide starting at
        // 0, position 50 gives 400 + 50 = 450, -5000 is pulled to 1 and 5000 to 799, so the line
        // stays just inside the edges.
        if (x <= area.left())
            x = area.left() + 1;
        if (x >= area.left() + area.width())
            x = area.left() + area.width() - 1;
        // An upright guide runs the full height, from the upper end to the lower, and its ends are
        // cut to whole pixels.
        const QLine line = m_guide->line(position, angle);
        QCOMPARE(line, QLine(int(x), int(area.top()), int(x), int(area.top() + area.height())));
    }

    void guideLeansAgainstItsAngle_data()
    {
        QTest::addColumn<int>("angle");
        QTest::newRow("30: top to the left") << 30;
        QTest::newRow("-30: top to the right") << -30;
        QTest::newRow("60") << 60;
        QTest::newRow("-89") << -89;
    }

    void guideLeansAgainstItsAngle()
    {
        QFETCH(int, angle);
        const QLine line = m_guide->line(0, angle);
        const QRectF area = m_guide->ultrasoundImageArea();
        // The upper end first; a positive angle leans the top to the left.
        QVERIFY(line.y1() <= line.y2());
        // With the upper end first, a positive angle means x grows downwards, and a negative one
        // that it shrinks.
        QCOMPARE(line.x1() < line.x2(), angle > 0);
        for (const QPoint &end : {line.p1(), line.p2()}) {
            QVERIFY2(end.x() >= int(area.left()) && end.x() <= int(area.left() + area.width()),
                qPrintable(QString::number(end.x())));
            QVERIFY(end.y() >= int(area.top()) && end.y() <= int(area.top() + area.height()));
        }
        // It runs through the image's centre.
        const QPointF centre = area.center();
        // This cross product divided by the line's length is the distance of the image's centre
        // from the line. Up to 1.5 pixels are allowed because the ends of a QLine are whole
        // numbers.
        const double cross =
            (line.x2() - line.x1()) * (centre.y() - line.y1()) - (line.y2() - line.y1()) * (centre.x() - line.x1());
        QVERIFY(qAbs(cross) / QLineF(line).length() < 1.5);
    }

    void guidePictures()
    {
        // This works because the needle guide setting is off; switched on, the setting would
        // decide the visibility.
        m_guide->setVisible(true);
        for (int angle : {0, 30, -30}) {
            guideAt(0, angle);
            const QImage shot = renderScreen();
            // The dashed guide along its line at its angle, and nothing else.
            const QLineF guide = QLineF(m_guide->line(0, angle)).translated(Picture::placeOf(m_pane).topLeft());
            // The guide is dashed, so only a quarter of its length has to be found painted. The
            // wider margin of 3 in the next check leaves room for the soft edges of the stroke.
            QVERIFY2(Picture::paintedNear(shot, guide, 1.5) > guide.length() / 4, qPrintable(QString::number(angle)));
            QCOMPARE(Picture::paintedAwayFrom(shot, guide, 3), 0);
            QVERIFY(savePicture(shot,
                QStringLiteral("guide_%1")
                    .arg(angle < 0 ? QStringLiteral("minus%1").arg(-angle) : QString::number(angle))));
        }
        guideAt(0, 0);
        m_guide->setVisible(false);
    }

    // A leaning guide repaints a band along its line, not the rectangle
    // around it; the band still covers every pixel it paints.
    void guideRepaintsABandAlongItsLine_data()
    {
        QTest::addColumn<int>("angle");
        QTest::newRow("0") << 0;
        QTest::newRow("30") << 30;
        QTest::newRow("-60") << -60;
    }

    void guideRepaintsABandAlongItsLine()
    {
        QFETCH(int, angle);
        m_guide->setVisible(true);
        // An off-centre position, so that a band worked out for the centre line would miss painted
        // pixels.
        guideAt(17, angle);
        // The picture is taken on a transparent background while the guide is shown, so any pixel
        // with alpha counts as painted by it.
        const QImage image = renderPane();
        m_guide->setVisible(false);
        const QRegion band = m_guide->lineRegion();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                ++painted;
                QVERIFY2(band.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        QVERIFY(painted > 0);
        qint64 area = 0;
        // The rectangles of a QRegion do not overlap, so their areas add up to the exact area of
        // the band.
        for (const QRect &rect : band)
            area += qint64(rect.width()) * rect.height();
        const QRect box = m_guide->boundingRect();
        // An upright guide has a very narrow box, so 20 pixels for each row are allowed where that
        // is more than the box itself.
        QVERIFY(area <= qMax<qint64>(qint64(box.width()) * box.height(), 20 * box.height()));
        // A leaning guide has a wide box. For one of 400 by 300, or 120000 pixels, the band must
        // stay below 30000.
        if (angle != 0)
            QVERIFY(area < qint64(box.width()) * box.height() / 4);
        guideAt(0, 0);
    }

    void guideMoveIsClampedToHalfThePaneAndStored()
    {
        guideAt(0, 0);
        m_unit.clearReceived();
        // Far past the right limit, yet a single value is written, and that is the limited one.
        m_guide->move(100000);
        QCOMPARE(m_guide->position(), m_pane->width() / 2);
        QCOMPARE(m_unit.writtenValues(S::GUIDE_POSITION), QList<QByteArray>{number(m_pane->width() / 2)});
        // The limits lie one pane width apart, so three widths are enough to reach the left one
        // even from the right.
        m_guide->move(-3 * m_pane->width());
        QCOMPARE(m_guide->position(), -(m_pane->width() / 2));
        guideAt(0, 0);
    }

    void guideKeysTurnOneUnitWhateverTheStep_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("position");
        QTest::newRow("up") << int(Qt::Key_Up) << 1 << 0;
        QTest::newRow("down") << int(Qt::Key_Down) << -1 << 0;
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << 1;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << -1;
    }

    void guideKeysTurnOneUnitWhateverTheStep()
    {
        QFETCH(int, key);
        QFETCH(int, angle);
        QFETCH(int, position);
        guideAt(0, 0);
        // The step of 10 is ignored: each press changes the angle or the position by exactly 1,
        // and the other value stays.
        QVERIFY(m_guide->keyPress(key, 10));
        QCOMPARE(m_guide->angle(), angle);
        QCOMPARE(m_guide->position(), position);
        // Keys the guide has no use for are answered with false.
        QVERIFY(!m_guide->keyPress(Qt::Key_A, 1));
        guideAt(0, 0);
    }

    void guideAtItsLimitBeeps()
    {
        // These limits are not taken back, so angles pushed by later tests have to lie between -60
        // and 60.
        QVERIFY(m_unit.pushLimits(S::GUIDE_ANGLE, -60, 60, 1));
        guideAt(0, 60);
        // Cleared after the guide is placed, so only the key press can add a beep.
        g_beeps.clear();
        m_guide->keyPress(Qt::Key_Up, 1);
        QCOMPARE(m_guide->angle(), 60);
        QCOMPARE(g_beeps, QList<int>{1});
        guideAt(0, 0);
    }

    void guideReturnTogglesThePointer()
    {
        QVERIFY(!m_guide->stealMousePointer());
        // The same key switches the flag on and off again, and the guide reports it as used both
        // times. The second press also leaves the flag off for later tests.
        QVERIFY(m_guide->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_guide->stealMousePointer());
        QVERIFY(m_guide->keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(!m_guide->stealMousePointer());
    }

    void guidePointerDownTurns()
    {
        guideAt(0, 0);
        const QPoint home(400, 300);
        mouseMove(m_guide, home); // the first only records
        QCOMPARE(m_guide->angle(), 0);
        // Three pixels down turn the guide by 1, and the pointer is then put back to home. The
        // next move is therefore measured from home again, not from the last event.
        mouseMove(m_guide, home + QPoint(0, 3));
        QCOMPARE(m_guide->angle(), 1);
        QCOMPARE(QCursor::pos(), m_pane->mapToGlobal(home));
        // Twelve pixels from home add 2, from 1 to 3, so the turn does not grow in proportion to
        // the distance.
        mouseMove(m_guide, home + QPoint(0, 12));
        QCOMPARE(m_guide->angle(), 3);
        // Sideways movement shifts the guide pixel for pixel and leaves the turning to the
        // vertical part.
        mouseMove(m_guide, home + QPoint(4, 0));
        QCOMPARE(m_guide->position(), 4);
        guideAt(0, 0);
    }

    void guideBadGeometryStaysFinite()
    {
        // With all corners at 0 the image shrinks to a single pixel.
        for (S::SettingId id : {S::ULTRASOUND_X1, S::ULTRASOUND_Y1, S::ULTRASOUND_X2, S::ULTRASOUND_Y2})
            QVERIFY(m_unit.pushValue(id, "0"));
        // At 90 and -90 the guide lies flat and never crosses the top or bottom edge, where a
        // slope would grow without bound. The other angles cover both signs and values past a full
        // turn. The ends have to stay within 10000 for each.
        for (int angle : {0, 1, 30, -45, 90, -90, 180, 1000}) {
            const QLine line = m_guide->line(0, angle);
            QVERIFY(qAbs(line.x1()) < 10000 && qAbs(line.x2()) < 10000);
            QVERIFY(qAbs(line.y1()) < 10000 && qAbs(line.y2()) < 10000);
        }
        wholeScreenImage();
    }

    void zoomKeepsFourToThree()
    {
        m_zoom->enable();
        // The box starts at its smallest size.
        QCOMPARE(m_zoom->box().size(), QSize(16, 12));
        QVERIFY(m_zoom->changeSize(1, 0));
        // The height is three quarters of the width, rounded down: 17 gives 12.75 and so 12, while
        // 18 gives 13.5 and so 13.
        QCOMPARE(m_zoom->box().size(), QSize(17, 12));
        QVERIFY(m_zoom->changeSize(1, 0));
        QCOMPARE(m_zoom->box().size(), QSize(18, 13));
        // False means that the change was cut short. The box still shrinks as far as it can, down
        // to the minimum.
        QVERIFY(!m_zoom->changeSize(-100, 0));
        QCOMPARE(m_zoom->box().size(), QSize(16, 12));
        m_zoom->disable(false);
    }

    void zoomStaysInsideThePane()
    {
        m_zoom->enable();
        m_zoom->move(-100000, 0);
        // Two pixel columns stay free at the left edge.
        QCOMPARE(m_zoom->box().x(), 2);
        // Already at the limit, the box cannot take the step, and move() says so by returning
        // false.
        QVERIFY(!m_zoom->move(-1, 0));
        QCOMPARE(m_zoom->box().x(), 2);
        QVERIFY(m_zoom->move(1, 0));
        QVERIFY(!m_zoom->move(100000, 100000));
        // bottomRight() is the last pixel inside the box, so adding 3 to reach the pane's size
        // leaves two free pixels on the right and below, as on the other sides.
        QCOMPARE(m_zoom->box().bottomRight() + QPoint(3, 3), QPoint(m_pane->width(), m_pane->height()));
        // From the far corner there is no room to grow, so the change is refused or cut and the
        // margin is kept.
        QVERIFY(!m_zoom->changeSize(50, 0));
        QVERIFY(m_zoom->box().right() + 2 < m_pane->width());
        m_zoom->disable(false);
        // Going to the top left limit first gives a known corner. The second move then takes the
        // box near the pane's middle, where later tests have room to move and enlarge it.
        m_zoom->move(-100000, -100000);
        m_zoom->move(m_pane->width() / 2, m_pane->height() / 2);
    }

    void zoomReturnReturnZoomsToTheBox()
    {
        // The whole path through the host: arrows move the box, the first Key_Select switches to
        // resizing, arrows then enlarge it, and the second Key_Select sends the zoom request and
        // hides the box.
        m_zoom->enable();
        QCOMPARE(host().selectedDrawing(), m_zoom);
        QCOMPARE(m_zoom->defaultPen().style(), Qt::SolidLine);
        QVERIFY(savePicture(renderScreen(), QStringLiteral("zoom_moving")));
        QVERIFY(host().keyPress(Qt::Key_Right, 1));
        QVERIFY(host().keyPress(KeyContainer::Key_Select, 1));
        QVERIFY(m_zoom->resizeMode());
        QCOMPARE(m_zoom->defaultPen().dashPattern(), (QList<qreal>{4, 10}));
        // Three steps widen the box from 16 to 19; the height follows as 14.25, cut to 14.
        for (int i = 0; i < 3; ++i)
            QVERIFY(host().keyPress(Qt::Key_Right, 1));
        QVERIFY(savePicture(renderScreen(), QStringLiteral("zoom_resizing")));
        // Kept before the second Key_Select, which shrinks the box again, so the request can be
        // compared with what was on screen.
        const QRect box = m_zoom->box();
        QCOMPARE(box.size(), QSize(19, 14));
        QVERIFY(host().keyPress(KeyContainer::Key_Select, 1));
        // The request has to have reached the control manager before its zoom area is read.
        m_unit.sync();
        QCOMPARE(m_unit.controlManager().zoomArea(), box);
        QVERIFY(m_zoom->currentlyZoomed());
        QVERIFY(!m_zoom->visible());
        QCOMPARE(host().selectedDrawing(), nullptr);
        // Back at its smallest, at the same corner.
        QCOMPARE(m_zoom->box(), QRect(box.topLeft(), QSize(16, 12)));

        // Leaving the zoom is itself a request, for the whole screen.
        m_zoom->disable(false);
        m_unit.sync();
        QCOMPARE(
            m_unit.controlManager().zoomArea(), QRect(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight()));
        QVERIFY(!m_zoom->currentlyZoomed());
    }

    void zoomPointerRecentresOnlyAfterAnUnclampedStep()
    {
        m_zoom->enable();
        const QPoint home(400, 300);
        // The first move only records where the pointer is; the corner is read after it.
        mouseMove(m_zoom, home);
        const QPoint corner = m_zoom->box().topLeft();
        mouseMove(m_zoom, home + QPoint(5, 0));
        QCOMPARE(m_zoom->box().topLeft(), corner + QPoint(5, 0));
        QCOMPARE(QCursor::pos(), m_pane->mapToGlobal(home));
        // Puts the pointer at a place of its own. A recentring after the clamped move would carry
        // it to home and be noticed.
        QCursor::setPos(m_pane->mapToGlobal(QPoint(10, 10)));
        mouseMove(m_zoom, home + QPoint(-100000, 0));
        QCOMPARE(m_zoom->box().x(), 2);
        // Clamped: the pointer stays where it was.
        QCOMPARE(QCursor::pos(), m_pane->mapToGlobal(QPoint(10, 10)));
        m_zoom->disable(false);
    }

    void probeBannerRepaintsWhereItPaints_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("message") << QSize(600, 120);
        // A size of 0 by 0 stands for a banner over the whole area.
        QTest::newRow("whole") << QSize(0, 0);
    }

    void probeBannerRepaintsWhereItPaints()
    {
        QFETCH(QSize, size);
        m_probe->setSize(size.width(), size.height());
        m_probe->setText(QStringLiteral("No Probe Detected"));
        m_probe->setVisible(true);
        // Taken while the banner is shown; what it painted is then compared with the rectangle it
        // reports once hidden.
        const QImage image = renderPane();
        QVERIFY(
            savePicture(renderScreen(), QStringLiteral("probebanner_%1").arg(QLatin1String(QTest::currentDataTag()))));
        m_probe->setVisible(false);
        QRect painted;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0)
                    painted |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!painted.isEmpty());
        // Hiding repaints all it covered, in the pane's coordinates.
        QVERIFY2(m_probe->boundingRect().contains(painted),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(painted.x())
                           .arg(painted.y())
                           .arg(painted.width())
                           .arg(painted.height())));
        // A rectangle that is too large would pass the check above. Equal corners also show that
        // it is placed in the pane's coordinates, not in the banner's own.
        QCOMPARE(m_probe->boundingRect().topLeft(), painted.topLeft());
    }

    void clinicNoticeOnlyAroundTheModelsName_data()
    {
        // The name and the year are read at run time, so the rows fit whichever model the tests
        // run for.
        const QString clinic = OemConfig::Instance()->getClinicName();
        const QString year = QString::number(QDate::currentDate().year());
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the model's name")
            << clinic << QStringLiteral("COPYRIGHT %1 %2 ALL RIGHTS RESERVED").arg(year, clinic);
        // The notice is put around the full name as given, not only around the part that matches.
        QTest::newRow("within a longer name")
            << QStringLiteral("Vet of %1 Ltd").arg(clinic)
            << QStringLiteral("COPYRIGHT %1 Vet of %2 Ltd ALL RIGHTS RESERVED").arg(year, clinic);
        // The match respects case, so this name is shown unchanged and without a notice.
        QTest::newRow("other case") << clinic.toLower() + QStringLiteral("x") << clinic.toLower() + QStringLiteral("x");
        QTest::newRow("another clinic") << QStringLiteral("Hillside Vets") << QStringLiteral("Hillside Vets");
        QTest::newRow("empty") << QString() << QString();
    }

    void clinicNoticeOnlyAroundTheModelsName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        m_clinic->setText(name);
        QCOMPARE(m_clinic->bannerText(), shown);
    }

    void clinicBannerFileIsOpaqueRawPixels()
    {
        m_clinic->setText(OemConfig::Instance()->getClinicName());
        QVERIFY(m_clinic->flushToFile(QString()));
        const QByteArray bytes = readBanner();
        // At four bytes a pixel these are 51200 and 24000 pixels, fixed numbers that do not depend
        // on the Veltrin functions used elsewhere.
        const qsizetype expected = modelName() == QLatin1String("devevade2") ? 204800 : 96000;
        QCOMPARE(bytes.size(), expected);
        // The fourth byte of each pixel is its alpha, and 255 is fully opaque.
        for (qsizetype i = 3; i < bytes.size(); i += 4)
            QCOMPARE(quint8(bytes.at(i)), quint8(255));
        const QImage picture = bannerPicture(bytes);
        QVERIFY(savePicture(picture, QStringLiteral("clinicbanner")));
        // White text on black.
        bool white = false;
        // Looks along the middle row, which the text crosses, and stops at the first pure white
        // pixel.
        for (int x = 0; x < picture.width() && !white; ++x)
            white = QColor(picture.pixel(x, picture.height() / 2)) == QColor(Qt::white);
        QVERIFY(white);
        // Very long names stay one banner of the same size.
        m_clinic->setText(QString(5000, QLatin1Char('W')));
        QVERIFY(m_clinic->flushToFile(QString()));
        QCOMPARE(readBanner().size(), expected);
    }

    void reloadIsAskedForAfterTheFileIsComplete()
    {
        // -1 remains if the request never arrives. The value is atomic so that the handler may run
        // on another thread.
        std::atomic<qint64> sizeAtReload{-1};
        const QString path = bannerPath();
        // The handler measures the file at the moment the request comes in. A request sent before
        // the file was complete would find it missing or too short.
        m_unit.controlManager().setHandler(T::CTL_MSG_REFRESH_CLINIC_NAME, [&](const Ctl_Msg &request) {
            sizeAtReload = QFileInfo(path).size();
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            return std::optional<Ctl_Msg>(reply);
        });
        // A banner left by an earlier test has the full size already and would hide a reload that
        // is asked for too early.
        QFile::remove(path);
        MainWindow::Instance()->clinicNameChanged(QStringLiteral("Hillside Vets"));
        // The handler refers to local variables of this test, so it must be gone before the
        // function returns.
        m_unit.controlManager().setHandler(T::CTL_MSG_REFRESH_CLINIC_NAME, nullptr);
        QCOMPARE(qint64(sizeAtReload), qint64(Veltrin::getScreenWidth()) * Veltrin::getBottomMenuBarHeight() * 4);
        QCOMPARE(m_clinic->text(), QStringLiteral("Hillside Vets"));
    }

    void failedWriteLeavesThePreviousBannerWhole()
    {
        m_clinic->setText(QStringLiteral("Previous"));
        QVERIFY(m_clinic->flushToFile(QString()));
        const QByteArray previous = readBanner();
        m_clinic->setText(QStringLiteral("Next"));
        m_unit.clearReceived();

        // Files may grow to 1000 bytes: the write stops part way.
        std::signal(SIGXFSZ, SIG_IGN);
        // A write past the limit normally ends the process with SIGXFSZ. With the signal ignored,
        // the write fails with an error instead, which is the case wanted here.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // afterwards.
        small.rlim_cur = 1000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        StdoutCapture capture;
        MainWindow::Instance()->clinicNameChanged(QStringLiteral("Next"));
        const QByteArray log = capture.text();
        // Lifted before the first check, because a failed check returns at once and would leave
        // the limit on the rest of the run.
        setrlimit(RLIMIT_FSIZE, &saved);

        QVERIFY2(log.contains("ERROR") && log.contains("cannot write the clinic banner"), log.constData());
        QCOMPARE(readBanner(), previous);
        // The refresh is still asked for after a failed write; the control manager then finds the
        // previous banner whole.
        QVERIFY(m_unit.controlManager().receivedKinds().contains(T::CTL_MSG_REFRESH_CLINIC_NAME));
        // No half-written file is left beside it.
        const QStringList left = QDir(QFileInfo(bannerPath()).path()).entryList({QStringLiteral("clinicname.jpg.*")});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }

    void linkAtTheBannersNameIsReplacedNotFollowed()
    {
        const QString target = DeviceRoot::path(QStringLiteral("/tmp/precious"));
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
        precious.close();
        // QFile::link() does not overwrite an existing file, so the banner's name has to be free
        // first.
        QFile::remove(bannerPath());
        QVERIFY(QFile::link(target, bannerPath()));
        m_clinic->setText(QStringLiteral("Hillside Vets"));
        QVERIFY(m_clinic->flushToFile(QString()));
        QVERIFY(precious.open(QIODevice::ReadOnly));
        // Writing through the link would have put pixels into its target. The unchanged text shows
        // that the target was left alone.
        QCOMPARE(precious.readAll(), QByteArray("keep me"));
        // The name now belongs to an ordinary file of full size, so the link itself was replaced.
        QVERIFY(!QFileInfo(bannerPath()).isSymLink());
        QCOMPARE(readBanner().size(), qsizetype(Veltrin::getScreenWidth()) * Veltrin::getBottomMenuBarHeight() * 4);
    }
};

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
