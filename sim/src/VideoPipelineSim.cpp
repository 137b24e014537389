/*
 * Creates two shared-memory buffers, hands a start text to a waiting reader through a FIFO, and
 * renders the buffers' contents over a synthetic scan. The FIFO is served by a worker thread,
 * which shares the atomic flags m_cancel and m_released with the caller. compose() needs both
 * buffers to exist at full size, so createBuffers() normally comes first. The scan is drawn once
 * and kept in m_scan until the image area changes.
 */
#include "VideoPipelineSim.h"

#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QDeadlineTimer>

#include <cmath>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {
bool createShm(const QString &name, off_t size)
{
    const QByteArray n = name.toLocal8Bit();
    const int fd = ::shm_open(n.constData(), O_RDWR | O_CREAT, 0666);
    if (fd < 0)
        return false;
    // Shrink to zero first so that a reused object starts out all zero.
    const bool ok = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}
} // namespace

VideoPipelineSim::VideoPipelineSim(int width, int height)
    : m_width(width), m_height(height), m_imageArea(0, 0, width, height)
{
}

void VideoPipelineSim::setImageArea(const QRect &area)
{
    // Clipping to the display keeps the drawing loops of ultrasoundImage() inside the image's
    // rows.
    m_imageArea = area.intersected(QRect(0, 0, m_width, m_height));
    // The kept scan was drawn for the former area, so the next request has to draw it anew.
    m_scan = QImage();
}

VideoPipelineSim::~VideoPipelineSim()
{
    // Set before the join: without it the writer would go on waiting for a reader that may never
    // come, and the destructor would hang.
    m_cancel = true;
    if (m_writer.joinable())
        m_writer.join();
}

QString VideoPipelineSim::yuvName() const
{
    return DeviceRoot::shmName(QStringLiteral("/fb.yuv"));
}
QString VideoPipelineSim::alphaName() const
{
    return DeviceRoot::shmName(QStringLiteral("/fb.alpha"));
}

bool VideoPipelineSim::createBuffers()
{
    // Widened before multiplying, so the product is not computed in int. A 1024 by 768 display has
    // 786432 pixels, giving 1572864 bytes of colour and 786432 of alpha.
    const off_t pixels = off_t(m_width) * m_height;
    return createShm(yuvName(), 2 * pixels) && createShm(alphaName(), pixels);
}

void VideoPipelineSim::removeBuffers()
{
    ::shm_unlink(yuvName().toLocal8Bit().constData());
    ::shm_unlink(alphaName().toLocal8Bit().constData());
}

void VideoPipelineSim::releaseStartup(const QByteArray &text)
{
    // Assigning to a thread that is still joinable ends the program. The join also means that a
    // second call blocks until the earlier text has been delivered.
    if (m_writer.joinable())
        m_writer.join();
    // Cleared only after the join, since the former writer could otherwise set it again for the
    // old text.
    m_released = false;
    const std::string fifo = DeviceRoot::path("/tmp/qtstartup");
    // The path and the text are captured by value because the thread outlives this call.
    m_writer = std::thread([this, fifo, text] {
        while (!m_cancel) {
            // A write-only open of a FIFO without reader fails with ENXIO when
            // non-blocking: try until the front end is waiting on it.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                struct stat st {
                };
                // An ordinary file at this path opens without any reader, and writing to it would
                // release nobody, so only a real FIFO counts.
                const bool isFifo = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
                const bool written = isFifo && ::write(fd, text.constData(), size_t(text.size())) == text.size();
                ::close(fd);
                if (written) {
                    m_released = true;
                    return;
                }
            }
            // This pause also bounds how late a waiting writer notices m_cancel.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

bool VideoPipelineSim::waitReleased(int timeoutMs)
{
    // A timeout of -1 never expires, so the wait then lasts until the release.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_released && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Read once more, so that a release arriving just at the deadline still counts.
    return m_released;
}

} // namespace sim

namespace sim {

namespace {
// A mapping of one shared buffer for reading, undone when it goes.
class ReadMapping
{
public:
    // On failure data() stays null, which callers must test.
    ReadMapping(const QString &name, size_t size) : m_size(size)
    {
        const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
        if (fd < 0)
            return;
        struct stat st {
        };
        // An object smaller than asked is refused, because touching mapped pages past its end
        // raises SIGBUS. The mapping outlives the descriptor, which can be closed straight away.
        if (::fstat(fd, &st) == 0 && size_t(st.st_size) >= size) {
            void *map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
            if (map != MAP_FAILED)
                m_data = static_cast<const uchar *>(map);
        }
        ::close(fd);
    }
    ~ReadMapping()
    {
        if (m_data)
            ::munmap(const_cast<uchar *>(m_data), m_size);
    }
    // A copy would unmap the same memory twice.
    ReadMapping(const ReadMapping &) = delete;
    ReadMapping &operator=(const ReadMapping &) = delete;
    const uchar *data() const { return m_data; }

private:
    const uchar *m_data = nullptr;
    size_t m_size;
};

// A deterministic per-pixel noise in 0..255.
uint32_t hashNoise(uint32_t x, uint32_t y)
{
    // Unsigned arithmetic wraps by definition, so a given pixel gets the same value in each run
    // and pictures can be compared.
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h & 0xff;
}

int clampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}
} // namespace

QImage VideoPipelineSim::ultrasoundImage() const
{
    if (!m_scan.isNull())
        return m_scan;
    QImage image(m_width, m_height, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QRect area = m_imageArea;
    // For an area 600 high the apex lies 24 pixels below its top and the fan is 552 deep, so the
    // arc ends at 576 and leaves a margin below.
    const double apexX = area.left() + area.width() / 2.0;
    const double apexY = area.top() + area.height() * 0.04;
    const double depth = area.height() * 0.92;
    const double halfAngle = 0.62; // radians, about 35 degrees each side
    // The cyst's centre is given as distance and angle from the apex; the negative angle puts it
    // left of the middle.
    const double cystR = depth * 0.55, cystA = -0.18, cystSize = depth * 0.08;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const double dx = x - apexX, dy = y - apexY;
            const double r = std::sqrt(dx * dx + dy * dy);
            // With dx as the first argument the angle is 0 straight down and grows to the right.
            const double a = std::atan2(dx, dy);
            int grey = 0;
            if (dy > 0 && r > depth * 0.05 && r < depth && std::abs(a) < halfAngle) {
                // Tissue: brighter layers at a few depths, fading with depth.
                double echo = 0.45 + 0.35 * std::exp(-std::pow((r - depth * 0.25) / (depth * 0.02), 2))
                    + 0.3 * std::exp(-std::pow((r - depth * 0.7 - 20 * a) / (depth * 0.015), 2));
                // The factor falls in a straight line with depth: 0.725 halfway down and 0.45 at
                // the far edge.
                echo *= 1.0 - 0.55 * r / depth;
                // The offset from this pixel to the cyst's centre, both taken relative to the
                // apex.
                const double cx = cystR * std::sin(cystA) - r * std::sin(a);
                const double cy = cystR * std::cos(cystA) - r * std::cos(a);
                if (cx * cx + cy * cy < cystSize * cystSize)
                    echo *= 0.08;
                // Speckle is longer across the beam than along it.
                const uint32_t speckle =
                    (hashNoise(uint32_t(x) / 3, uint32_t(y)) + hashNoise(uint32_t(x) / 3 + 1, uint32_t(y))) / 2;
                // An echo of 0.45 with speckle 128 gives 0.45 * 180.8, so grey 81.
                grey = clampByte(int(echo * (40 + speckle * 1.1)));
            }
            line[x] = qRgb(grey, grey, grey);
        }
    }
    m_scan = image;
    return image;
}

QImage VideoPipelineSim::compose() const
{
    const size_t pixels = size_t(m_width) * size_t(m_height);
    const ReadMapping yuv(yuvName(), 2 * pixels);
    const ReadMapping alpha(alphaName(), pixels);
    if (!yuv.data() || !alpha.data())
        return QImage();
    // QImage shares its pixels until one copy is written to, so the decoration and the blending
    // below leave the kept scan unchanged.
    QImage image = ultrasoundImage();
    if (m_decoration)
        m_decoration(image);
    for (int y = 0; y < m_height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uchar *yuvRow = yuv.data() + size_t(y) * 2 * m_width;
        const uchar *alphaRow = alpha.data() + size_t(y) * m_width;
        for (int x = 0; x < m_width; ++x) {
            const int a = alphaRow[x];
            // Skipping is only a shortcut: blending with alpha 0 would give the scan's own value.
            if (a == 0)
                continue;
            // Two neighbouring pixels share four bytes: luma, blue difference, luma, red
            // difference. For x = 5 the pair starts at byte 8, with its own luma at 10 and the
            // shared colour at 9 and 11.
            const uchar *pair = yuvRow + 4 * (x / 2);
            // The factors are scaled by 256, which the shift by 8 undoes after 128 is added for
            // rounding. Luma 16 without colour gives 0 and luma 235 gives 255; values beyond that
            // range are clamped.
            const int c = 298 * (yuvRow[2 * x] - 16);
            const int d = pair[1] - 128;
            const int e = pair[3] - 128;
            const int overlay[3] = {clampByte((c + 409 * e + 128) >> 8), clampByte((c - 100 * d - 208 * e + 128) >> 8),
                clampByte((c + 516 * d + 128) >> 8)};
            const int scan[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            int out[3];
            for (int i = 0; i < 3; ++i)
                out[i] = (overlay[i] * a + scan[i] * (255 - a) + 127) / 255;
            // Adding 127 before dividing rounds to the nearest value: overlay 200 over scan 100 at
            // alpha 128 gives 38427 / 255, so 150.
            line[x] = qRgb(out[0], out[1], out[2]);
        }
    }
    return image;
}

bool VideoPipelineSim::writePng(const QString &file) const
{
    const QImage image = compose();
    return !image.isNull() && image.save(file, "PNG");
}

} // namespace sim
