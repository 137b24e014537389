// The front end's screen: composing the windows into the screen image,
// mirroring it into the LCD framebuffer and reporting the region, which the
// overlay export then converts. Runs on the real platform with an 800 x 600
// screen and a framebuffer file under a temporary device root, as on the device.
#include "FramebufferMirror.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtPlugin>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
const QSize ScreenSize(800, 600);

class TranslucentPanel : public QWidget
{
public:
    TranslucentPanel() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(20, 40, 80, 180));
        p.setPen(Qt::white);
        p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 12, 12);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Measurement results"));
    }
};

// A full-screen main window with a row of labels and a translucent dialog over
// its middle: the usual picture while a menu is open.
struct Scene {
    QWidget main;
    QLabel *label = nullptr;
    TranslucentPanel dialog;

    Scene()
    {
        auto *layout = new QVBoxLayout(&main);
        for (int i = 0; i < 8; ++i)
            layout->addWidget(new QLabel(QStringLiteral("Soft key %1").arg(i)));
        label = new QLabel(QStringLiteral("00:00"));
        layout->addWidget(label);
        main.setStyleSheet(QStringLiteral("background: black; color: white;"));
        main.setGeometry(QRect(QPoint(0, 0), ScreenSize));
        main.show();
        dialog.setGeometry(200, 150, 400, 300);
        dialog.show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

Scene *scene = nullptr;

void redraw(benchmark::State &state, const QRect &dirty)
{
    VeltrinFbScreen *screen = VeltrinFbScreen::primary();
    long reported = 0;
    const auto connection = QObject::connect(screen, &VeltrinFbScreen::frameBufferUpdated, [&reported] { ++reported; });
    for (auto _ : state) {
        screen->setDirty(dirty);
        QCoreApplication::sendPostedEvents();
    }
    QObject::disconnect(connection);
    if (reported != long(state.iterations()))
        state.SkipWithError("a redraw was not reported");
}

void BM_ComposeFullScreen(benchmark::State &state)
{
    redraw(state, QRect(QPoint(0, 0), ScreenSize));
}
BENCHMARK(BM_ComposeFullScreen)->Unit(benchmark::kMicrosecond);

// A soft-key label's worth under the translucent dialog.
void BM_ComposeSmallRegion(benchmark::State &state)
{
    redraw(state, QRect(250, 200, 120, 30));
}
BENCHMARK(BM_ComposeSmallRegion)->Unit(benchmark::kMicrosecond);

// A label's text changes and travels through the event loop, the widget's
// paint, the composition and the framebuffer to the signal.
void BM_LabelChangeToSignal(benchmark::State &state)
{
    VeltrinFbScreen *screen = VeltrinFbScreen::primary();
    bool reported = false;
    const auto connection =
        QObject::connect(screen, &VeltrinFbScreen::frameBufferUpdated, [&reported] { reported = true; });
    // The text must differ from the one shown, also across the runs the
    // library makes of this function.
    static int n = 0;
    for (auto _ : state) {
        reported = false;
        scene->label->setText(QString::number(++n));
        while (!reported)
            QCoreApplication::processEvents();
    }
    QObject::disconnect(connection);
}
BENCHMARK(BM_LabelChangeToSignal)->Unit(benchmark::kMicrosecond);

// Why the screen is premultiplied: every backing store takes the screen's
// format, and widgets paint into it. The same window painted into each format.
void BM_PaintWindow(benchmark::State &state)
{
    const auto format = QImage::Format(state.range(0));
    QImage image(ScreenSize, format);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        scene->main.render(&image);
        scene->dialog.render(&image, QPoint(200, 150), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintWindow)
    ->Arg(QImage::Format_ARGB32_Premultiplied)
    ->Arg(QImage::Format_ARGB32)
    ->ArgNames({"format"})
    ->Unit(benchmark::kMicrosecond);

// The framebuffer copy alone, a full screen of translucent pixels: its worst
// case, every pixel un-premultiplied.
void BM_MirrorTranslucentFullScreen(benchmark::State &state)
{
    FramebufferMirror mirror;
    if (!mirror.open(QStringLiteral("/dev/fb1"), ScreenSize)) {
        state.SkipWithError("no framebuffer file");
        return;
    }
    QImage image(ScreenSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(20, 40, 80, 180));
    const QRegion all(QRect(QPoint(0, 0), ScreenSize));
    for (auto _ : state)
        mirror.write(image, all);
}
BENCHMARK(BM_MirrorTranslucentFullScreen)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    qputenv("VELTRIN_ROOT", QFile::encodeName(root.path()));
    QDir(root.path()).mkpath(QStringLiteral("dev"));
    QFile fb(root.filePath(QStringLiteral("dev/fb1")));
    if (!fb.open(QIODevice::WriteOnly) || !fb.resize(qint64(ScreenSize.width()) * ScreenSize.height() * 4))
        return 1;
    fb.close();

    VeltrinPlatform::makeDefault(argc, argv, ScreenSize);
    QApplication app(argc, argv);
    Scene s;
    scene = &s;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
