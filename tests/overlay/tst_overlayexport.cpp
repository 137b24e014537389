#include "ControlManagerSim.h"
#include "OverlayExport.h"
#include "Settings.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"
#include "VideoPipelineSim.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using T = Ctl_MsgTypes;

namespace {
constexpr int W = 800;
constexpr int H = 600;

// The formula, pixel pair by pixel pair, written out apart from the export's
// own code: straight colour in, Y0 U Y1 V and two alpha bytes out.
void referencePair(QRgb p0, QRgb p1, uchar *yuv, uchar *alpha)
{
    const int r = (qRed(p0) + qRed(p1)) >> 1, g = (qGreen(p0) + qGreen(p1)) >> 1, b = (qBlue(p0) + qBlue(p1)) >> 1;
    yuv[0] = uchar(((66 * qRed(p0) + 129 * qGreen(p0) + 25 * qBlue(p0)) >> 8) + 16);
    yuv[1] = uchar(((112 * b - 74 * g - 38 * r) >> 8) + 128);
    yuv[2] = uchar(((66 * qRed(p1) + 129 * qGreen(p1) + 25 * qBlue(p1)) >> 8) + 16);
    yuv[3] = uchar(((112 * r - 94 * g - 18 * b) >> 8) + 128);
    alpha[0] = uchar(qAlpha(p0));
    alpha[1] = uchar(qAlpha(p1));
}

// Straight colour from premultiplied, rounded to the nearest: what a
// premultiplied screen's pixel stands for.
QRgb straightOf(QRgb p)
{
    const int a = qAlpha(p);
    if (a == 0)
        return 0;
    const auto undo = [a](int c) { return (c * 255 + a / 2) / a; };
    return qRgba(undo(qRed(p)), undo(qGreen(p)), undo(qBlue(p)), a);
}

// What the video pipeline sees in "/fb.yuv" and "/fb.alpha".
struct Shared {
    QByteArray yuv;
    QByteArray alpha;
};

QByteArray readShm(const QString &name, qsizetype size)
{
    const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
    if (fd < 0)
        return {};
    QByteArray bytes(size, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(size), 0);
    ::close(fd);
    return n == size ? bytes : QByteArray();
}

bool fillShm(const QString &name, qsizetype size, char value)
{
    const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDWR, 0);
    if (fd < 0)
        return false;
    const QByteArray bytes(size, value);
    const bool ok = ::pwrite(fd, bytes.constData(), size_t(size), 0) == size;
    ::close(fd);
    return ok;
}

bool resizeShm(const QString &name, off_t size)
{
    const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDWR, 0);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

// The log lines without their colour codes, time prefix and source line.
QStringList logLines(const QByteArray &captured)
{
    QStringList lines;
    static const QRegularExpression colour(QStringLiteral("\033\\[[0-9;]*[mK]"));
    static const QRegularExpression source(QStringLiteral("^(\\w+): \\[OverlayExport:\\d+\\]: "));
    for (const QByteArray &line : stripTimePrefixes(captured)) {
        QString text = QString::fromUtf8(line).remove(colour);
        if (text.contains(source))
            lines << text.replace(source, QStringLiteral("\\1 "));
    }
    return lines;
}
} // namespace

// Counts deliveries of the setting, so that a test knows when a push of the
// control manager has reached the front end's watchers.
class Deliveries : public QObject
{
    Q_OBJECT
public:
    int count = 0;
public Q_SLOTS:
    void delivered(bool) { ++count; }
};

class TestOverlayExport : public QObject
{
    Q_OBJECT

    sim::ControlManagerSim *m_cm = nullptr;
    Deliveries m_deliveries;
    std::unique_ptr<TestDeviceRoot> m_root;
    std::unique_ptr<sim::VideoPipelineSim> m_pipeline;
    QImage m_screen;

    QList<QRect> reports() const
    {
        QList<QRect> rects;
        for (const Ctl_Msg &m : m_cm->received())
            if (m.type == T::CTL_MSG_UPDATE_SCREEN)
                rects << Ctl_Args::decode<Ctl_Args::Area>(m).rect();
        return rects;
    }

    // Reports are sent in order without awaiting an answer: a marker report
    // after an action shows that the action itself reported nothing.
    bool reportedNothingBefore(OverlayExport &overlay)
    {
        const QRect marker(W - 2, H - 1, 2, 1);
        const qsizetype before = reports().size();
        overlay.updateYUV(marker);
        if (!QTest::qWaitFor([&] { return reports().size() > before; }, 5000))
            return false;
        return reports().size() == before + 1 && reports().constLast() == marker;
    }

    // The control manager pushes the setting; back once it is delivered.
    void setUpdates(bool on)
    {
        const int before = m_deliveries.count;
        m_cm->setValue(Cfg_Settings::UPDATE_YUVA_BUFFERS, on ? "true" : "false", true);
        QTRY_VERIFY(m_deliveries.count > before);
        QCOMPARE(Settings::value(Cfg_Settings::UPDATE_YUVA_BUFFERS).toByteArray(), QByteArray(on ? "true" : "false"));
    }

    Shared shared() const
    {
        return {readShm(m_pipeline->yuvName(), 2 * W * H), readShm(m_pipeline->alphaName(), W * H)};
    }

    std::unique_ptr<OverlayExport> makeExport()
    {
        auto overlay = std::make_unique<OverlayExport>();
        if (!overlay->setUp("/dev/fb1", m_screen.constBits(), m_screen.width(), m_screen.height(),
                m_screen.bytesPerLine(), m_screen.format()))
            return nullptr;
        return overlay;
    }

    // An export that is set up with the setting on and has sent its whole-
    // screen export; the buffers then are filled with marker bytes.
    std::unique_ptr<OverlayExport> readyExport(char marker = char(0xAA))
    {
        auto overlay = makeExport();
        if (!overlay || !QTest::qWaitFor([this] { return reports().contains(QRect(0, 0, W, H)); }, 5000))
            return nullptr;
        fillShm(m_pipeline->yuvName(), 2 * W * H, marker);
        fillShm(m_pipeline->alphaName(), W * H, marker);
        m_cm->clearReceived();
        return overlay;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Objects of this run only, whatever else runs beside it.
        qputenv("VELTRIN_SHM_PREFIX", "tst-overlay-" + QByteArray::number(::getpid()) + "-");
        m_cm = new sim::ControlManagerSim(0);
        QCOMPARE(m_cm->start(), CPF_OK);
        m_cm->setPushAfterSet(false);
        QVERIFY(Settings::setHost(CPF_LOOPBACK_HOST, m_cm->port()));
        Settings::monitor(Cfg_Settings::UPDATE_YUVA_BUFFERS, &m_deliveries, SLOT(delivered(bool)), false);
    }
    void cleanupTestCase() { delete m_cm; }

    void init()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        m_pipeline = std::make_unique<sim::VideoPipelineSim>(W, H);
        QVERIFY(m_pipeline->createBuffers());
        m_screen = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        m_screen.fill(Qt::transparent);
        setUpdates(true);
        m_cm->clearReceived();
    }
    void cleanup()
    {
        m_pipeline->removeBuffers();
        m_pipeline.reset();
        m_root.reset();
    }

    void colourPairs_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<uint>("pixel0");
        QTest::addColumn<uint>("pixel1");
        QTest::addColumn<QByteArray>("yuv");
        QTest::addColumn<QByteArray>("alpha");
        const int straight = QImage::Format_ARGB32, premultiplied = QImage::Format_ARGB32_Premultiplied;
        for (const int format : {straight, premultiplied}) {
            const QByteArray f = format == straight ? "straight " : "premultiplied ";
            QTest::newRow(f + "opaque white")
                << format << 0xffffffffu << 0xffffffffu << QByteArray("\xeb\x80\xeb\x80") << QByteArray("\xff\xff");
            // U is -9690 / 256 rounded toward minus infinity: 90, not 91.
            QTest::newRow(f + "opaque red")
                << format << 0xffff0000u << 0xffff0000u << QByteArray("\x51\x5a\x51\xef") << QByteArray("\xff\xff");
            QTest::newRow(f + "opaque black")
                << format << 0xff000000u << 0xff000000u << QByteArray("\x10\x80\x10\x80") << QByteArray("\xff\xff");
            QTest::newRow(f + "transparent")
                << format << 0u << 0u << QByteArray("\x10\x80\x10\x80") << QByteArray("\x00\x00", 2);
            // Blue beside green: Y per pixel, U and V of the pair's means
            // (0, 127, 127); V is -14224 / 256 rounded down: 72.
            QTest::newRow(f + "blue, green")
                << format << 0xff0000ffu << 0xff00ff00u << QByteArray("\x28\x92\x90\x48") << QByteArray("\xff\xff");
        }
        // Straight colour is exported as it is, whatever its alpha.
        QTest::newRow("straight half red")
            << straight << 0x80ff0000u << 0x80ff0000u << QByteArray("\x51\x5a\x51\xef") << QByteArray("\x80\x80");
        // A premultiplied screen holds red 128 at alpha 128: the overlay is
        // still pure red, at half opacity.
        QTest::newRow("premultiplied half red")
            << premultiplied << 0x80800000u << 0x80800000u << QByteArray("\x51\x5a\x51\xef") << QByteArray("\x80\x80");
        QTest::newRow("premultiplied half white, nearly clear white")
            << premultiplied << 0x80808080u << 0x01010101u << QByteArray("\xeb\x80\xeb\x80") << QByteArray("\x80\x01");
        // Red brighter than its alpha allows, which no painter draws, shows
        // as full red rather than spilling into another byte.
        QTest::newRow("premultiplied over-bright red")
            << premultiplied << 0x80ff0000u << 0x80ff0000u << QByteArray("\x51\x5a\x51\xef") << QByteArray("\x80\x80");
        QTest::newRow("premultiplied half blue beside opaque green")
            << premultiplied << 0x80000080u << 0xff00ff00u << QByteArray("\x28\x92\x90\x48") << QByteArray("\x80\xff");
    }

    // Every pixel pair of a row of 18 (vector blocks and the pairs after
    // them) holds the pair under test, exported through the shared buffers.
    void colourPairs()
    {
        QFETCH(int, format);
        QFETCH(uint, pixel0);
        QFETCH(uint, pixel1);
        QFETCH(QByteArray, yuv);
        QFETCH(QByteArray, alpha);
        m_screen = QImage(W, H, QImage::Format(format));
        m_screen.fill(0);
        auto *row = reinterpret_cast<QRgb *>(m_screen.scanLine(7));
        for (int x = 0; x < 18; x += 2) {
            row[x] = pixel0;
            row[x + 1] = pixel1;
        }
        auto overlay = readyExport();
        QVERIFY(overlay);
        overlay->updateYUV(QRect(0, 7, 18, 1));
        const Shared out = shared();
        for (int pair = 0; pair < 9; ++pair) {
            QCOMPARE(out.yuv.mid(2 * W * 7 + 4 * pair, 4).toHex(' '), yuv.toHex(' '));
            QCOMPARE(out.alpha.mid(W * 7 + 2 * pair, 2).toHex(' '), alpha.toHex(' '));
        }
        QCOMPARE(out.yuv.mid(2 * W * 7 + 36, 4), QByteArray(4, char(0xAA)));
    }

    void regionsAgreeWithTheFormula_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QRect>("region");
        for (const int format : {int(QImage::Format_ARGB32), int(QImage::Format_ARGB32_Premultiplied)}) {
            const QByteArray f = format == QImage::Format_ARGB32 ? "straight " : "premultiplied ";
            QTest::newRow(f + "whole screen") << format << QRect(0, 0, W, H);
            QTest::newRow(f + "soft key") << format << QRect(161, 553, 158, 47);
            QTest::newRow(f + "narrow") << format << QRect(30, 0, 7, 9);
            QTest::newRow(f + "right edge") << format << QRect(W - 37, 100, 37, 3);
        }
    }

    // Random colours and alphas with a fixed seed, compared with the formula
    // applied to the straight colour the screen's pixels stand for.
    void regionsAgreeWithTheFormula()
    {
        QFETCH(int, format);
        QFETCH(QRect, region);
        QRandomGenerator random(1234);
        QImage straight(W, H, QImage::Format_ARGB32);
        for (int y = 0; y < H; ++y) {
            auto *line = reinterpret_cast<QRgb *>(straight.scanLine(y));
            for (int x = 0; x < W; ++x) {
                // Mostly opaque or clear, as a screen is, with stretches of
                // translucent and random alpha.
                const quint32 v = random.generate();
                const int kind = (x / 16 + y) % 4;
                const int a = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? 200 : int(v >> 24);
                line[x] = qRgba(int(v & 0xff), int(v >> 8 & 0xff), int(v >> 16 & 0xff), a);
            }
        }
        m_screen = straight.convertToFormat(QImage::Format(format));
        const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
        auto overlay = readyExport();
        QVERIFY(overlay);
        overlay->updateYUV(region);
        const Shared out = shared();
        const int x0 = region.left() & ~1, x1 = (region.right() + 2) & ~1;
        for (int y = 0; y < H; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(m_screen.constScanLine(y));
            for (int x = 0; x < W; x += 2) {
                uchar yuv[4], alpha[2];
                const bool inside = y >= region.top() && y <= region.bottom() && x >= x0 && x < x1;
                if (inside) {
                    referencePair(premultiplied ? straightOf(line[x]) : line[x],
                        premultiplied ? straightOf(line[x + 1]) : line[x + 1], yuv, alpha);
                } else {
                    std::fill(yuv, yuv + 4, 0xAA);
                    std::fill(alpha, alpha + 2, 0xAA);
                }
                const QByteArray got = out.yuv.mid(2 * (W * y + x), 4) + out.alpha.mid(W * y + x, 2);
                const QByteArray want =
                    QByteArray(reinterpret_cast<char *>(yuv), 4) + QByteArray(reinterpret_cast<char *>(alpha), 2);
                if (got != want)
                    QFAIL(qPrintable(
                        QStringLiteral("pixels %1,%2: got %3, want %4")
                            .arg(x)
                            .arg(y)
                            .arg(QString::fromLatin1(got.toHex(' ')), QString::fromLatin1(want.toHex(' ')))));
            }
        }
        QTRY_COMPARE(reports(), QList<QRect>{region});
    }

    void regionsAreWidenedToWholePairs_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QRect>("exported"); // null: nothing exported, nothing reported
        QTest::newRow("5 wide at column 3") << QRect(3, 10, 5, 2) << QRect(2, 10, 6, 2);
        QTest::newRow("4 wide at column 3") << QRect(3, 10, 4, 2) << QRect(2, 10, 6, 2);
        QTest::newRow("1 wide at an even column") << QRect(10, 4, 1, 1) << QRect(10, 4, 2, 1);
        QTest::newRow("1 wide at an odd column") << QRect(11, 4, 1, 1) << QRect(10, 4, 2, 1);
        QTest::newRow("last column") << QRect(W - 1, 0, 1, H) << QRect(W - 2, 0, 2, H);
        QTest::newRow("10 past the right edge") << QRect(W - 5, 20, 15, 1) << QRect(W - 6, 20, 6, 1);
        QTest::newRow("past the bottom") << QRect(0, H - 2, 4, 10) << QRect(0, H - 2, 4, 2);
        QTest::newRow("negative left") << QRect(-2, 10, 6, 1) << QRect();
        QTest::newRow("negative top") << QRect(2, -1, 6, 3) << QRect();
        QTest::newRow("right of the screen") << QRect(W, 0, 2, 1) << QRect();
        QTest::newRow("below the screen") << QRect(0, H, 2, 1) << QRect();
        QTest::newRow("empty") << QRect(5, 5, 0, 0) << QRect();
    }

    void regionsAreWidenedToWholePairs()
    {
        QFETCH(QRect, region);
        QFETCH(QRect, exported);
        m_screen.fill(Qt::white);
        auto overlay = readyExport(0);
        QVERIFY(overlay);
        overlay->updateYUV(region);
        const QByteArray alpha = shared().alpha;
        QRect touched;
        for (int i = 0; i < alpha.size(); ++i)
            if (alpha[i])
                touched |= QRect(i % W, i / W, 1, 1);
        QCOMPARE(touched, exported);
        if (exported.isNull())
            QVERIFY(reportedNothingBefore(*overlay));
        else
            QTRY_COMPARE(reports(), QList<QRect>{region}); // as drawn, not as widened
    }

    // A framebuffer whose lines are longer than its width: rows are read a
    // line apart, never a width apart.
    void longerFramebufferLinesAreHonoured()
    {
        const int line = W + 16;
        std::vector<QRgb> memory(size_t(line) * H, 0x12345678u); // the padding holds garbage
        for (int y = 0; y < H; ++y)
            std::fill_n(memory.begin() + qsizetype(y) * line, W, 0xffffffffu);
        OverlayExport overlay;
        QVERIFY(overlay.setUp(
            "/dev/fb1", reinterpret_cast<const uchar *>(memory.data()), W, H, line * 4, QImage::Format_ARGB32));
        QTRY_COMPARE(reports(), QList<QRect>{QRect(0, 0, W, H)});
        QCOMPARE(shared().alpha, QByteArray(W * H, char(0xff)));
        QCOMPARE(shared().yuv, QByteArray("\xeb\x80\xeb\x80").repeated(W * H / 2));
    }

    // The screen's own signal carries a region; its bounding rectangle goes.
    void drawnRegionExportsItsBoundingRectangle()
    {
        m_screen.fill(Qt::white);
        auto overlay = readyExport(0);
        QVERIFY(overlay);
        overlay->updatedFrameBuffer(QRegion(QRect(4, 4, 2, 2)) + QRegion(QRect(20, 8, 2, 2)));
        QTRY_COMPARE(reports(), QList<QRect>{QRect(4, 4, 18, 6)});
        const QByteArray alpha = shared().alpha;
        QCOMPARE(alpha.at(W * 6 + 12), char(0xff));
    }

    void settingSwitchesTheExport()
    {
        m_screen.fill(Qt::white);
        StdoutCapture capture;
        auto overlay = makeExport();
        QVERIFY(overlay);
        // Followed at once: on, so the whole screen goes out.
        QTRY_COMPARE(reports(), QList<QRect>{QRect(0, 0, W, H)});
        QCOMPARE(shared().alpha, QByteArray(W * H, char(0xff)));

        setUpdates(false);
        QTRY_VERIFY(!overlay->exportEnabled());
        m_screen.fill(Qt::black);
        overlay->updatedFrameBuffer(QRegion(0, 0, 100, 100));
        QVERIFY(reportedNothingBefore(*overlay));
        QCOMPARE(shared().yuv.left(2), QByteArray("\xeb\x80")); // still white

        m_cm->clearReceived();
        setUpdates(true);
        QTRY_VERIFY(overlay->exportEnabled());
        QTRY_COMPARE(reports(), QList<QRect>{QRect(0, 0, W, H)});
        QCOMPARE(shared().yuv.left(2), QByteArray("\x10\x80")); // black now
        m_cm->clearReceived();
        setUpdates(true); // on again while on
        QVERIFY(reportedNothingBefore(*overlay));

        const QStringList lines = logLines(capture.text());
        QCOMPARE(lines.filter(QStringLiteral("Frame buffer update")),
            (QStringList{"WARN Frame buffer update enabled true", "WARN Frame buffer update enabled false",
                "WARN Frame buffer update enabled true", "WARN Frame buffer update enabled true"}));
    }

    void setUpChecksTheBuffers_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("line");
        QTest::newRow("no YUV buffer") << "yuv missing"
                                       << "FATAL Failed to open shared YUV buffer %yuv, No such file or directory";
        QTest::newRow("no alpha buffer") << "alpha missing"
                                         << "FATAL Failed to open shared YUV buffer %alpha, No such file or directory";
        QTest::newRow("small YUV buffer") << "yuv small"
                                          << "FATAL Shared buffer %yuv too small: expected 960000 bytes, got 959999";
        QTest::newRow("small alpha buffer") << "alpha small"
                                            << "FATAL Shared buffer %alpha too small: expected 480000 bytes, got 1024";
    }

    // A buffer that is missing or too small leaves the export off for the
    // whole run; the front end goes on without it.
    void setUpChecksTheBuffers()
    {
        QFETCH(QString, broken);
        QFETCH(QString, line);
        const QString yuv = m_pipeline->yuvName(), alpha = m_pipeline->alphaName();
        const QString name = broken.startsWith(QLatin1String("yuv")) ? yuv : alpha;
        if (broken.endsWith(QLatin1String("missing")))
            QCOMPARE(::shm_unlink(name.toLocal8Bit().constData()), 0);
        else
            QVERIFY(resizeShm(name, name == yuv ? 2 * W * H - 1 : 1024));
        m_screen.fill(Qt::white);

        StdoutCapture capture;
        OverlayExport overlay;
        QVERIFY(!overlay.setUp("/dev/fb1", m_screen.constBits(), W, H, m_screen.bytesPerLine(), m_screen.format()));
        const QStringList lines = logLines(capture.text());
        line.replace(QLatin1String("%yuv"), yuv).replace(QLatin1String("%alpha"), alpha);
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.constLast(), line); // set-up stops there
        if (name == alpha) {
            // The YUV buffer was fine and said so.
            QVERIFY(
                lines.contains(QStringLiteral("DEBUG Shared buffer size %1 ok: expected 960000 got 960000").arg(yuv)));
            QCOMPARE(
                lines.filter(QRegularExpression(QStringLiteral("^DEBUG Shared buffer fd %1 = \\d+$").arg(yuv))).size(),
                1);
        }

        // The setting is not followed, and a drawn region goes nowhere.
        setUpdates(false);
        setUpdates(true);
        QVERIFY(!overlay.exportEnabled());
        overlay.updatedFrameBuffer(QRegion(0, 0, W, H));
        overlay.updateYUV(QRect(0, 0, W, H));
        QVERIFY(reports().isEmpty());
        QCOMPARE(readShm(yuv, 16),
            broken.startsWith(QLatin1String("yuv")) && broken.endsWith(QLatin1String("missing"))
                ? QByteArray()
                : QByteArray(16, '\0'));
    }

    void framebufferGeometryIsLogged_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("line");
        QTest::newRow("no device") << false
                                   << "ERROR Failed to open LCD framebuffer /dev/fb1: No such file or directory";
        QTest::newRow("not a framebuffer")
            << true << "ERROR FBIOGET_FSCREENINFO failed for LCD /dev/fb1: Inappropriate ioctl for device";
    }

    void framebufferGeometryIsLogged()
    {
        QFETCH(bool, present);
        QFETCH(QString, line);
        if (present)
            QVERIFY(m_root->writeFile(QStringLiteral("/dev/fb1"), "plain file"));
        StdoutCapture capture;
        OverlayExport::logFramebufferStride("/dev/fb1", "LCD", W, H);
        QCOMPARE(logLines(capture.text()), QStringList{line});
    }

    // A screen as the front end draws it, through the export and the video
    // pipeline's blend: white where the overlay is opaque white, the scan
    // where it is clear, and the mix where it is translucent. The picture is
    // left as overlay-composition.png beside the test program for a person to see.
    void pipelineBlendsTheOverlayOverTheScan()
    {
        m_screen.fill(Qt::transparent);
        const QRect whiteBox(560, 120, 160, 90);
        const QRect panel(40, 430, 300, 110);
        {
            QPainter painter(&m_screen);
            painter.fillRect(whiteBox, Qt::white);
            painter.fillRect(panel, QColor(0, 0, 0, 128));
            painter.setPen(Qt::white);
            QFont font = painter.font();
            font.setPixelSize(22);
            painter.setFont(font);
            painter.drawText(panel, Qt::AlignCenter, QStringLiteral("Depth 12 cm"));
            painter.fillRect(QRect(0, 0, W, 36), Qt::black);
            painter.drawText(QRect(10, 0, 300, 36), Qt::AlignVCenter, QStringLiteral("Veltrin  B-mode"));
        }
        auto overlay = makeExport();
        QVERIFY(overlay);
        QTRY_COMPARE(reports(), QList<QRect>{QRect(0, 0, W, H)});

        const QImage scan = m_pipeline->ultrasoundImage();
        const QImage shown = m_pipeline->compose();
        QVERIFY(!shown.isNull());
        QVERIFY(shown.save(QCoreApplication::applicationDirPath() + QStringLiteral("/overlay-composition.png")));
        QCOMPARE(scan, m_pipeline->ultrasoundImage()); // the same scan every time

        int scanPixels = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const QRgb got = shown.pixel(x, y);
                const QRgb under = scan.pixel(x, y);
                if (whiteBox.contains(x, y)) {
                    QCOMPARE(got, qRgb(255, 255, 255));
                } else if (qAlpha(m_screen.pixel(x, y)) == 0) {
                    if (got != under)
                        QFAIL(qPrintable(QStringLiteral("%1,%2 is not the scan").arg(x).arg(y)));
                    scanPixels += qRed(under) > 20;
                }
            }
        }
        // The scan has bright and dark areas to see the overlay against.
        QVERIFY2(scanPixels > W * H / 5, qPrintable(QString::number(scanPixels)));
        // Black at half opacity halves the scan (a panel corner, no text).
        const QPoint p = panel.topLeft() + QPoint(3, 3);
        const int s = qRed(scan.pixel(p));
        QCOMPARE(qRed(shown.pixel(p)), (s * 127 + 127) / 255);
    }
};

QTEST_MAIN(TestOverlayExport)
#include "tst_overlayexport.moc"
