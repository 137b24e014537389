/*
 * Shows real windows on the veltrinfb platform and checks their pixels, first in the screen's
 * composed image and then in the framebuffer file that mirrors it. main() creates that file,
 * selects the platform and then builds the application, in this order, because the screen is set
 * up together with the application. The slots share this one screen, so those that show windows
 * hold them in locals that go away at the end. The mirror, the choice of platform and the
 * parameter parsing are also called directly, without a window.
 */
#include "FramebufferMirror.h"
#include "TestDeviceRoot.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QtPlugin>

#include <memory>

// The plugin is linked in statically; without this import QApplication would find no platform
// named veltrinfb.
Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
// Not the default 800 x 600, so that the size really comes from the platform
// parameter.
const QSize ScreenSize(1024, 768);
const QColor Opaque(200, 40, 40);
// Premultiplied this is (0, 0, 128, 128). Over Opaque it gives about (100, 20, 148) at full alpha,
// since 200 * 127 / 255 is 99.6 and 40 * 127 / 255 is 19.9.
const QColor Translucent(0, 0, 255, 128);

class TranslucentWidget : public QWidget
{
public:
    // The window's pixels start out clear, so the fill leaves this colour with its alpha for the
    // screen to blend.
    TranslucentWidget() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Translucent); }
};

std::unique_ptr<QWidget> opaqueWindow(const QRect &geometry)
{
    auto w = std::make_unique<QWidget>();
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Opaque);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    w->setGeometry(geometry);
    return w;
}

// One premultiplied pixel of src drawn over dst the way a compositor must.
QRgb sourceOver(const QColor &src, QRgb dst)
{
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.setPixel(0, 0, dst);
    QPainter p(&one);
    p.fillRect(0, 0, 1, 1, src);
    p.end();
    return one.pixel(0, 0);
}

// Blending and converting premultiplied colours round, so each channel may be off by one: 99.6 can
// end up as 99 or 100.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1 && qAbs(qBlue(a) - qBlue(b)) <= 1
        && qAbs(qAlpha(a) - qAlpha(b)) <= 1;
}

QImage screenPart(const QRect &rect)
{
    return VeltrinFbScreen::primary()->image().copy(rect);
}

// Renders the window afresh, independently of the screen, as the expected picture; rect is in
// window coordinates. Comparing QImages also compares their formats, hence the conversion.
QImage grabbed(QWidget *window, const QRect &rect)
{
    return window->grab(rect).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

class TestScreen : public QObject
{
    Q_OBJECT

public:
    explicit TestScreen(const TestDeviceRoot &root) : m_root(root) { }

private:
    const TestDeviceRoot &m_root;

    // An opaque window at (10, 20) and a translucent one over its lower right
    // part that reaches out over the empty screen.
    struct Scene {
        std::unique_ptr<QWidget> opaque = opaqueWindow(QRect(10, 20, 300, 200));
        std::unique_ptr<QWidget> translucent = std::make_unique<TranslucentWidget>();
    };

    // The translucent window comes last because the tests expect it on top. Returns false if a
    // window is not exposed in time, which the callers turn into a failure with QVERIFY.
    static bool show(Scene &scene)
    {
        scene.opaque->show();
        if (!QTest::qWaitForWindowExposed(scene.opaque.get()))
            return false;
        // Covers x 110 to 409 and y 70 to 269, so the windows share x 110 to 309 and y 70 to 219.
        scene.translucent->setGeometry(110, 70, 300, 200);
        scene.translucent->show();
        return QTest::qWaitForWindowExposed(scene.translucent.get());
    }

private Q_SLOTS:
    void runsOnItsOwnScreen()
    {
        VeltrinFbScreen *screen = VeltrinFbScreen::primary();
        QVERIFY(screen);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("veltrinfb"));
        QCOMPARE(QGuiApplication::primaryScreen()->size(), ScreenSize);
        QCOMPARE(screen->image().size(), ScreenSize);
        QCOMPARE(screen->image().format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(screen->deviceName(), QStringLiteral("/dev/fb1"));
        // Needs the file of exactly the screen's size that main() wrote before the start.
        QVERIFY(screen->mirrorsFramebuffer());
        // No high-DPI scaling, and a point is a pixel.
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
        // At 96 dots per inch, 12 points would be 16 pixels.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("DejaVu Sans"), 12)).pixelSize(), 12);
    }

    void translucentWindowIsBlendedOverTheOneBelow()
    {
        Scene scene;
        QVERIFY(show(scene));
        // The first window keeps its place instead of filling the screen.
        QCOMPARE(scene.opaque->geometry(), QRect(10, 20, 300, 200));

        const QRgb opaque = Opaque.rgba();
        const QRgb overOpaque = sourceOver(Translucent, opaque);
        const QRgb overNothing = qPremultiply(Translucent.rgba());
        // The retried checks below read through this reference and have to see later frames in it.
        const QImage &image = VeltrinFbScreen::primary()->image();
        // (200, 150) lies in both windows, (50, 50) in the opaque one, (350, 250) in the
        // translucent one and (600, 500) in neither. Waiting here lets the next checks compare at
        // once.
        QTRY_VERIFY(near(image.pixel(200, 150), overOpaque));
        QCOMPARE(image.pixel(50, 50), opaque);
        QVERIFY(near(image.pixel(350, 250), overNothing));
        QCOMPARE(image.pixel(600, 500), qRgba(0, 0, 0, 0));

        // A closed dialog leaves nothing behind.
        scene.translucent->hide();
        QTRY_COMPARE(image.pixel(350, 250), qRgba(0, 0, 0, 0));
        QCOMPARE(image.pixel(200, 150), opaque);
    }

    void everyRepaintIsReported_data()
    {
        QTest::addColumn<bool>("fromSlot");
        QTest::addColumn<bool>("immediate");
        QTest::newRow("text changed") << false << false;
        QTest::newRow("text changed by a listener") << true << false;
        QTest::newRow("repainted at once by a listener") << true << true;
    }

    void everyRepaintIsReported()
    {
        QFETCH(bool, fromSlot);
        QFETCH(bool, immediate);

        VeltrinFbScreen *screen = VeltrinFbScreen::primary();
        auto window = opaqueWindow(QRect(100, 100, 400, 120));
        auto *label = new QLabel(QStringLiteral("first text"));
        auto *other = new QLabel(QStringLiteral("other"));
        auto *layout = new QVBoxLayout(window.get());
        // The layout makes the window the parent of both labels, so the window deletes them.
        layout->addWidget(label);
        layout->addWidget(other);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The first drawing must be complete before reports are collected, or a late part of it
        // could pass for the redraw of the label.
        QTRY_COMPARE(screenPart(window->geometry()), grabbed(window.get(), window->rect()));

        QRegion reported;
        connect(screen, &VeltrinFbScreen::frameBufferUpdated, window.get(),
            [&reported](const QRegion &region) { reported += region; });
        // In screen coordinates, because label->pos() is relative to the window at (100, 100).
        const QRect labelRect(window->mapToGlobal(label->pos()), label->size());

        if (fromSlot) {
            // A listener of the signal changes the label while the screen is
            // still reporting the redraw of another widget.
            bool done = false;
            connect(screen, &VeltrinFbScreen::frameBufferUpdated, label, [&] {
                if (done)
                    return;
                done = true;
                // Earlier reports may already cover the label and would hide a missing one. The
                // collecting listener was connected first, so the current report has been added by
                // now and is dropped too.
                reported = QRegion();
                label->setText(QStringLiteral("changed by a listener"));
                // repaint() draws before it returns, while the signal is still being emitted;
                // setText() alone leaves the redraw to the event loop.
                if (immediate)
                    label->repaint();
            });
            other->setText(QStringLiteral("other changed"));
            QTRY_VERIFY(done);
        } else {
            label->setText(QStringLiteral("changed"));
        }

        // More than the label may be reported, but no part of it may be missing.
        QTRY_VERIFY((QRegion(labelRect) - reported).isEmpty());
        QCOMPARE(screenPart(labelRect), grabbed(window.get(), label->geometry()));
    }

    void framebufferReceivesTheRedrawnPixels()
    {
        Scene scene;
        QVERIFY(show(scene));
        const QImage &image = VeltrinFbScreen::primary()->image();
        // The file is read just once below, so the waiting has to happen here.
        QTRY_VERIFY(near(image.pixel(350, 250), qPremultiply(Translucent.rgba())));

        const QByteArray fb = m_root.readFile(QStringLiteral("/dev/fb1"));
        QCOMPARE(fb.size(), qsizetype(ScreenSize.width()) * ScreenSize.height() * 4);
        // Rows follow each other without padding: pixel (50, 50) is word 50 * 1024 + 50 = 51250.
        auto word = [&fb](int x, int y) {
            return reinterpret_cast<const quint32 *>(fb.constData())[y * ScreenSize.width() + x];
        };
        // Straight colour, as the display and the overlay conversion read it.
        QCOMPARE(word(50, 50), Opaque.rgba());
        // The image holds (0, 0, 128, 128) here, the file (0, 0, 255, 128). Where alpha is full,
        // as at (200, 150), both forms are equal and compare exactly.
        QVERIFY(near(word(350, 250), Translucent.rgba()));
        QCOMPARE(word(200, 150), image.pixel(200, 150));
        QCOMPARE(word(600, 500), 0u);
    }

    void mirrorTakesOnlyAMatchingFramebuffer_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("bytes"); // -1: a folder, -2: nothing
        QTest::addColumn<bool>("opens");
        // A 4 x 2 screen needs 4 * 2 * 4 = 32 bytes; the sized rows try 31, 48 and 32.
        QTest::newRow("missing") << "/dev/fb7" << -2 << false;
        QTest::newRow("too small") << "/dev/fb7" << 4 * 2 * 4 - 1 << false;
        QTest::newRow("too large") << "/dev/fb7" << 4 * 3 * 4 << false;
        QTest::newRow("a folder") << "/dev/fb7" << -1 << false;
        QTest::newRow("exact") << "/dev/fb7" << 4 * 2 * 4 << true;
    }

    void mirrorTakesOnlyAMatchingFramebuffer()
    {
        QFETCH(QString, device);
        QFETCH(int, bytes);
        QFETCH(bool, opens);
        // The rows reuse one path, and QFile::remove() does not take away a folder, so both calls
        // are needed to start from nothing.
        QFile::remove(m_root.file(device));
        QDir(m_root.file(device)).removeRecursively();
        if (bytes == -1)
            QVERIFY(QDir().mkpath(m_root.file(device)));
        else if (bytes >= 0)
            QVERIFY(m_root.writeFile(device, QByteArray(bytes, '\x5a')));

        FramebufferMirror mirror;
        QCOMPARE(mirror.open(device, QSize(4, 2)), opens);
        if (!opens)
            return;
        QCOMPARE(mirror.stride(), 16);

        // Opaque pixels are copied as they are, translucent ones leave
        // premultiplied; only the region is written, the rest of the file
        // stays as it was.
        QImage screen(4, 2, QImage::Format_ARGB32_Premultiplied);
        screen.fill(qRgb(10, 20, 30));
        screen.setPixel(3, 1, qPremultiply(qRgba(255, 0, 0, 51)));
        // The region is x 1 to 3 of the second row, which is words 5 to 7; words 0 and 4 lie
        // outside it.
        mirror.write(screen, QRegion(1, 1, 3, 1));
        mirror.close();
        const QByteArray fb = m_root.readFile(device);
        const auto *words = reinterpret_cast<const quint32 *>(fb.constData());
        QCOMPARE(words[0], 0x5a5a5a5au);
        QCOMPARE(words[4], 0x5a5a5a5au);
        QCOMPARE(words[5], qRgb(10, 20, 30));
        QCOMPARE(words[6], qRgb(10, 20, 30));
        // Pixel (3, 1) went in as (51, 0, 0, 51), since 255 * 51 / 255 is 51, and has to arrive
        // with full red and the same alpha.
        QVERIFY(near(words[7], qRgba(255, 0, 0, 51)));
    }

    void explicitPlatformArgumentWins_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ours");
        QTest::newRow("none") << QStringList{} << true;
        QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << false;
        QTest::newRow("--platform") << QStringList{"--platform", "xcb"} << false;
        // An option in last place names no platform, so the default still applies.
        QTest::newRow("-platform without value") << QStringList{"1234", "-platform"} << true;
        // The option has to match as a whole word, not as a prefix.
        QTest::newRow("-platformtheme") << QStringList{"-platformtheme", "x"} << true;
    }

    void explicitPlatformArgumentWins()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ours);
        QList<QByteArray> storage{"QtFrontEnd"};
        for (const QString &a : arguments)
            storage << a.toLocal8Bit();
        // These pointers lead into storage, so they are taken once it is complete.
        std::vector<const char *> argv;
        for (const QByteArray &a : storage)
            argv.push_back(a.constData());

        const QByteArray before = qgetenv("QT_QPA_PLATFORM");
        // With a value already set, the test sees it replaced in one case and left alone in the
        // other. The running application keeps its platform, as Qt reads the variable during
        // construction.
        qputenv("QT_QPA_PLATFORM", "xcb");
        QCOMPARE(VeltrinPlatform::makeDefault(int(argv.size()), argv.data(), QSize(800, 600)), ours);
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), ours ? QByteArray("veltrinfb:size=800x600") : QByteArray("xcb"));
        qputenv("QT_QPA_PLATFORM", before);
    }

    void platformParameters_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("device");
        QTest::newRow("defaults") << QStringList{} << QSize(800, 600) << "/dev/fb1";
        QTest::newRow("size") << QStringList{"size=1024x768"} << QSize(1024, 768) << "/dev/fb1";
        QTest::newRow("device") << QStringList{"fb=/dev/fb2", "size=800x600"} << QSize(800, 600) << "/dev/fb2";
        // A size that cannot be used gives the default 800 x 600, not an error.
        QTest::newRow("zero width") << QStringList{"size=0x600"} << QSize(800, 600) << "/dev/fb1";
        QTest::newRow("not a size") << QStringList{"size=1024"} << QSize(800, 600) << "/dev/fb1";
        QTest::newRow("absurd size") << QStringList{"size=100000x100000"} << QSize(800, 600) << "/dev/fb1";
    }

    void platformParameters()
    {
        QFETCH(QStringList, parameters);
        const VeltrinFbScreen::Options options = VeltrinFbScreen::Options::parse(parameters);
        QTEST(options.size, "size");
        QTEST(options.device, "device");
    }
};

int main(int argc, char **argv)
{
    // The screen opens its framebuffer when the application starts, so the
    // device root and its "/dev/fb1" come first.
    TestDeviceRoot root;
    // 1024 * 768 * 4 is 3145728 bytes; the mirror refuses a file of another size.
    root.writeFile(QStringLiteral("/dev/fb1"), QByteArray(ScreenSize.width() * ScreenSize.height() * 4, '\0'));
    VeltrinPlatform::makeDefault(argc, argv, ScreenSize);
    QApplication app(argc, argv);
    TestScreen test(root);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen.moc"
