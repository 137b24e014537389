// The overlay export's pixel pass on what the screen redraws most: the whole
// screen (800 x 600 and 1024 x 768) and small regions (a soft key, a value
// pop-up), side by side with libyuv's ARGBToYUY2 plus ARGBExtractAlpha on the
// same pixels and with memcpy of the same traffic (7 bytes a pixel: 4 read,
// 2 + 1 written). libyuv rounds differently from the export's formula: it is
// a yardstick here, never a converter of the front end.
#include "ControlManagerSim.h"
#include "OverlayConversion_p.h"
#include "OverlayExport.h"
#include "Settings.h"
#include "VideoPipelineSim.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
    const char *name;
    int screenWidth, screenHeight;
    QRect region;
};

// The regions of the 800 x 600 and 1024 x 768 layouts: a soft key of the
// bottom bar, a value pop-up over the image (translucent), the whole screen.
const Case kCases[] = {
    {"800x600/screen", 800, 600, QRect(0, 0, 800, 600)},
    {"1024x768/screen", 1024, 768, QRect(0, 0, 1024, 768)},
    {"800x600/softkey", 800, 600, QRect(160, 553, 160, 47)},
    {"800x600/popup", 800, 600, QRect(300, 250, 200, 60)},
};

// A screen as the front end draws it: opaque bars with text, a translucent
// menu panel and a translucent value pop-up, clear over the image.
QImage drawScreen(int width, int height)
{
    QImage screen(width, height, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::transparent);
    QPainter painter(&screen);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.fillRect(QRect(0, 0, width, 36), Qt::black);
    painter.fillRect(QRect(width - 80, 36, 80, height - 36 - 47), Qt::black);
    painter.fillRect(QRect(0, height - 47, width, 47), QColor(20, 40, 70));
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 0, 400, 36), Qt::AlignVCenter, QStringLiteral("Veltrin  B-mode  12 cm"));
    for (int key = 0; key < 5; ++key)
        painter.drawText(
            QRect(key * width / 5, height - 47, width / 5, 47), Qt::AlignCenter, QStringLiteral("Key %1").arg(key + 1));
    painter.fillRect(QRect(40, 380, 260, 120), QColor(0, 0, 0, 128));
    painter.drawText(QRect(40, 380, 260, 120), Qt::AlignCenter, QStringLiteral("Gain 55 %"));
    painter.fillRect(QRect(300, 250, 200, 60), QColor(16, 128, 176, 200));
    painter.drawText(QRect(300, 250, 200, 60), Qt::AlignCenter, QStringLiteral("Depth 12"));
    return screen;
}

struct Pixels {
    QImage premultiplied;
    QImage straight;
    std::vector<uint8_t> yuv, alpha, scratch;
};

Pixels &pixelsFor(const Case &c)
{
    static std::map<int, Pixels> cache;
    Pixels &p = cache[c.screenWidth];
    if (p.premultiplied.isNull()) {
        p.premultiplied = drawScreen(c.screenWidth, c.screenHeight);
        p.straight = p.premultiplied.convertToFormat(QImage::Format_ARGB32);
        const size_t n = size_t(c.screenWidth) * size_t(c.screenHeight);
        p.yuv.resize(2 * n);
        p.alpha.resize(n);
        p.scratch.resize(4 * n);
    }
    return p;
}

void setTraffic(benchmark::State &state, const QRect &r)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * 7 * r.width() * r.height());
    state.counters["pixels"] = double(r.width()) * r.height();
}

// The export's pass: updateYUV less its report.
void BM_Export(benchmark::State &state, const Case &c, bool premultiplied)
{
    Pixels &p = pixelsFor(c);
    const QImage &image = premultiplied ? p.premultiplied : p.straight;
    const QRect r = c.region;
    const size_t first = size_t(r.top()) * c.screenWidth + r.left();
    for (auto _ : state) {
        OverlayConversion::convertRows(reinterpret_cast<const uint32_t *>(image.constScanLine(r.top())) + r.left(),
            c.screenWidth, p.yuv.data() + 2 * first, 2 * c.screenWidth, p.alpha.data() + first, c.screenWidth,
            r.width() / 2, r.height(), premultiplied);
        benchmark::ClobberMemory();
    }
    setTraffic(state, r);
}

// libyuv's two calls on the same straight pixels; for a premultiplied screen
// ARGBUnattenuate first, into a scratch image made once.
void BM_Libyuv(benchmark::State &state, const Case &c, bool premultiplied)
{
    Pixels &p = pixelsFor(c);
    const QRect r = c.region;
    const int stride = c.screenWidth * 4;
    const size_t offset = size_t(r.top()) * c.screenWidth + r.left();
    for (auto _ : state) {
        const uint8_t *src = (premultiplied ? p.premultiplied : p.straight).constBits() + 4 * offset;
        if (premultiplied) {
            libyuv::ARGBUnattenuate(src, stride, p.scratch.data() + 4 * offset, stride, r.width(), r.height());
            src = p.scratch.data() + 4 * offset;
        }
        libyuv::ARGBToYUY2(src, stride, p.yuv.data() + 2 * offset, c.screenWidth * 2, r.width(), r.height());
        libyuv::ARGBExtractAlpha(src, stride, p.alpha.data() + offset, c.screenWidth, r.width(), r.height());
        benchmark::ClobberMemory();
    }
    setTraffic(state, r);
}

// memcpy moving the same bytes: 3.5 bytes a pixel read and written.
void BM_Memcpy(benchmark::State &state, const Case &c)
{
    Pixels &p = pixelsFor(c);
    const QRect r = c.region;
    const size_t rowBytes = size_t(r.width()) * 7 / 2;
    for (auto _ : state) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(p.scratch.data() + size_t(y) * c.screenWidth * 4, p.straight.constScanLine(y), rowBytes);
        benchmark::ClobberMemory();
    }
    setTraffic(state, r);
}

// The whole of updateYUV on a premultiplied screen: shared buffers of the
// video pipeline stand-in, the report to the control-manager stand-in.
void BM_UpdateYUV(benchmark::State &state, const Case &c)
{
    sim::VideoPipelineSim pipeline(c.screenWidth, c.screenHeight);
    pipeline.createBuffers();
    Pixels &p = pixelsFor(c);
    {
        OverlayExport overlay;
        if (!overlay.setUp("/dev/fb1", p.premultiplied.constBits(), c.screenWidth, c.screenHeight,
                p.premultiplied.bytesPerLine(), p.premultiplied.format())) {
            state.SkipWithError("set-up failed");
        } else {
            for (auto _ : state)
                overlay.updateYUV(c.region);
            setTraffic(state, c.region);
        }
    }
    pipeline.removeBuffers();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELTRIN_SHM_PREFIX", "bench-overlay-" + QByteArray::number(::getpid()) + "-");
    QGuiApplication app(argc, argv);
    sim::ControlManagerSim controlManager;
    controlManager.start();
    controlManager.setPushAfterSet(false);
    Settings::setHost(CPF_LOOPBACK_HOST);

    for (const Case &c : kCases) {
        const std::string n = c.name;
        benchmark::RegisterBenchmark(("Export/straight/" + n).c_str(), BM_Export, c, false);
        benchmark::RegisterBenchmark(("Libyuv/straight/" + n).c_str(), BM_Libyuv, c, false);
        benchmark::RegisterBenchmark(("Export/premultiplied/" + n).c_str(), BM_Export, c, true);
        benchmark::RegisterBenchmark(("Libyuv/premultiplied/" + n).c_str(), BM_Libyuv, c, true);
        benchmark::RegisterBenchmark(("Memcpy/" + n).c_str(), BM_Memcpy, c);
        benchmark::RegisterBenchmark(("UpdateYUV/premultiplied/" + n).c_str(), BM_UpdateYUV, c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    controlManager.stop();
    return 0;
}
