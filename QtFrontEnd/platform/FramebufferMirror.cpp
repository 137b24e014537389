/*
 * Maps a framebuffer device, or a plain file of the same layout, and copies changed parts of the
 * composed screen into it. open() accepts the target only if its geometry fits the requested size,
 * and fills the members only on success, so a non-null m_base means the mirror is usable. write()
 * relies on that check for its bounds, clips each rectangle and picks a plain copy or a per-pixel
 * conversion row by row. close() undoes open() and also runs before each new open and on
 * destruction.
 */
#include "FramebufferMirror.h"

#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QImage>
#include <QRegion>
#include <QtGui/qrgb.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int BytesPerPixel = 4;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opaque and fully transparent pixels are the same premultiplied and
// straight, and most rows of the screen hold nothing else. An alpha byte is 0
// or 255 exactly when all its bits are equal, that is when it equals itself
// shifted by one bit; two pixels are tested per step.
bool hasTranslucentPixel(const QRgb *pixels, int count)
{
    // The mask keeps bits 25-31 of each pixel, where the XOR compares neighbouring alpha bits. Bit
    // 24 is left out because the shift brings in the top bit of red there. Alpha 0x80 differs
    // between bits 31 and 30 and leaves a bit set; 0xFF and 0x00 leave none.
    constexpr quint64 AlphaBits = 0xFE000000FE000000ull;
    quint64 mixed = 0;
    int x = 0;
    for (; x + 1 < count; x += 2) {
        quint64 pair;
        // memcpy because a row may start at an address aligned to 4 bytes only, not to the 8 a
        // quint64 may need.
        std::memcpy(&pair, pixels + x, sizeof pair);
        mixed |= pair ^ (pair << 1);
    }
    if (x < count)
        mixed |= quint64(pixels[x]) ^ (quint64(pixels[x]) << 1);
    return (mixed & AlphaBits) != 0;
}
} // namespace

FramebufferMirror::~FramebufferMirror()
{
    close();
}

bool FramebufferMirror::open(const QString &devicePath, const QSize &size)
{
    // Drops an earlier mapping first, so a failed reopen leaves the mirror closed, not on the old
    // device.
    close();
    if (size.isEmpty())
        return false;

    const std::string path = DeviceRoot::path(devicePath.toStdString().c_str());
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A development machine has no LCD framebuffer: that is the usual case
        // there, not a fault.
        if (error == ENOENT)
            CPF_LOG(DEBUG, "FramebufferMirror") << "No framebuffer " << devicePath << ", screen kept in memory";
        else
            CPF_LOG(ERROR, "FramebufferMirror")
                << "Failed to open framebuffer " << devicePath << ": " << errorText(error);
        return false;
    }

    const size_t rowBytes = size_t(size.width()) * BytesPerPixel;
    size_t mapLength = 0;
    size_t offset = 0;
    int stride = 0;

    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        CPF_LOG(ERROR, "FramebufferMirror") << "Failed to stat framebuffer " << devicePath << ": " << errorText(errno);
        ::close(fd);
        return false;
    }
    if (S_ISCHR(st.st_mode)) {
        fb_var_screeninfo var = {};
        fb_fix_screeninfo fix = {};
        if (::ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 || ::ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
            CPF_LOG(ERROR, "FramebufferMirror")
                << "Framebuffer " << devicePath << " gives no screen information: " << errorText(errno);
            ::close(fd);
            return false;
        }
        stride = int(fix.line_length);
        // The visible screen may start inside a larger virtual one: with yoffset 600 and a
        // line_length of 3200, it begins 1920000 bytes into the memory.
        offset = size_t(var.yoffset) * fix.line_length + size_t(var.xoffset) * BytesPerPixel;
        mapLength = fix.smem_len;
        // The last row needs only its pixels, not a full stride: 800x600 at stride 3328 needs 3328
        // * 599 + 3200 = 1996672 bytes after the offset.
        const bool matches = var.bits_per_pixel == 32 && int(var.xres) == size.width() && int(var.yres) == size.height()
            && size_t(stride) >= rowBytes && offset + size_t(stride) * (size.height() - 1) + rowBytes <= mapLength;
        if (!matches) {
            CPF_LOG(ERROR, "FramebufferMirror")
                << "Framebuffer " << devicePath << " is " << int(var.xres) << "x" << int(var.yres) << " at "
                << int(var.bits_per_pixel) << " bits, line_length=" << stride << ", expected " << size.width() << "x"
                << size.height() << " at 32 bits";
            ::close(fd);
            return false;
        }
    } else if (S_ISREG(st.st_mode)) {
        // A file reports no line length, so its rows are taken as packed without padding.
        stride = int(rowBytes);
        mapLength = rowBytes * size.height();
        if (size_t(st.st_size) != mapLength) {
            CPF_LOG(ERROR, "FramebufferMirror") << "Framebuffer " << devicePath << " holds " << qint64(st.st_size)
                                                << " bytes, expected " << qint64(mapLength);
            ::close(fd);
            return false;
        }
    } else {
        CPF_LOG(ERROR, "FramebufferMirror") << devicePath << " is no framebuffer";
        ::close(fd);
        return false;
    }

    // Mapped from the start of the device, because mmap() takes only page-aligned offsets; the
    // visible screen's offset is added to the pointer below.
    void *map = ::mmap(nullptr, mapLength, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        CPF_LOG(ERROR, "FramebufferMirror") << "Failed to map framebuffer " << devicePath << ": " << errorText(errno);
        ::close(fd);
        return false;
    }

    // From here the object owns the descriptor and mapping, and close() gives them back; the
    // failure paths above close fd themselves.
    m_fd = fd;
    m_map = map;
    m_mapLength = mapLength;
    m_base = static_cast<unsigned char *>(map) + offset;
    m_stride = stride;
    m_size = size;
    CPF_LOG(DEBUG, "FramebufferMirror") << "Framebuffer " << devicePath << " mapped, " << size.width() << "x"
                                        << size.height() << " line_length=" << stride;
    return true;
}

void FramebufferMirror::close()
{
    if (m_map)
        ::munmap(m_map, m_mapLength);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_map = nullptr;
    m_mapLength = 0;
    m_base = nullptr;
    m_stride = 0;
    m_size = QSize();
}

void FramebufferMirror::write(const QImage &screen, const QRegion &region)
{
    // The mapping was checked for m_size only, and the conversion below is right only for
    // premultiplied pixels, so any other image is ignored.
    if (!m_base || screen.size() != m_size || screen.format() != QImage::Format_ARGB32_Premultiplied)
        return;

    const QRect bounds(QPoint(0, 0), m_size);
    for (const QRect &r : region) {
        const QRect rect = r & bounds;
        if (rect.isEmpty())
            continue;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QRgb *src = reinterpret_cast<const QRgb *>(screen.constScanLine(y)) + rect.left();
            quint32 *dst = reinterpret_cast<quint32 *>(m_base + size_t(y) * m_stride) + rect.left();
            const int width = rect.width();
            // Decided per row, so one translucent pixel costs the slow path for its own row only,
            // within this rectangle.
            if (!hasTranslucentPixel(src, width)) {
                std::memcpy(dst, src, size_t(width) * BytesPerPixel);
                continue;
            }
            // Colour is scaled back up by 255 / alpha: the premultiplied word 0x80400000, with
            // alpha 128 and red 64, gets a red of about 128 and keeps its alpha.
            for (int x = 0; x < width; ++x)
                dst[x] = qUnpremultiply(src[x]);
        }
    }
}
