/*
 * Keeps two shared-memory buffers, YUV and alpha, in step with the screen's pixels. setUp() checks
 * the pixel layout, maps both buffers and subscribes to the setting last. After that a redrawn
 * region goes through updatedFrameBuffer() to updateYUV(), which aligns and clips it, has
 * convertRows() fill both buffers and then notifies the control manager. updateYUV() does nothing
 * until m_pixels and both map pointers are set; m_enabled gates only the redraw path.
 */
#include "OverlayExport.h"

#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "OverlayConversion_p.h"
#include "Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kYuvName = "/fb.yuv";
const char *const kAlphaName = "/fb.alpha";

// Opens a buffer the video pipeline made; the front end never creates one.
int openShared(const std::string &name)
{
    // Without O_CREAT a missing object is an error, and the mode argument has no effect.
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        CPF_LOG(FATAL, "OverlayExport") << "Failed to open shared YUV buffer " << name.c_str() << ", "
                                        << std::strerror(error);
    }
    return fd;
}
} // namespace

OverlayExport::OverlayExport(QObject *parent) : QObject(parent)
{
}

OverlayExport::~OverlayExport()
{
    release(m_yuv);
    release(m_alpha);
}

bool OverlayExport::setUp(
    const char *deviceName, const uchar *pixels, int width, int height, qsizetype bytesPerLine, QImage::Format format)
{
    const bool argb = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied
        || format == QImage::Format_RGB32;
    // The stride must hold a full row, and must be a multiple of 4 because updateYUV() passes it
    // on counted in 32-bit pixels.
    if (!argb || !pixels || width <= 0 || height <= 0 || bytesPerLine < qsizetype(width) * 4 || bytesPerLine % 4) {
        CPF_LOG(ERROR, "OverlayExport") << "Overlay export needs 32-bit ARGB pixels, got format " << int(format) << " "
                                        << width << "x" << height << " rows of " << qint64(bytesPerLine);
        return false;
    }
    m_width = width;
    m_height = height;
    // Diagnostic only: whatever it finds, setup goes on.
    logFramebufferStride(deviceName, "LCD", width, height);
    if (!mapBuffers())
        return false;
    m_pixels = pixels;
    m_bytesPerLine = bytesPerLine;
    m_premultiplied = format == QImage::Format_ARGB32_Premultiplied;
    // Comes last because the slot can convert the whole screen, which needs the pixel pointer,
    // stride and format stored above.
    Settings::monitor(Cfg_Settings::UPDATE_YUVA_BUFFERS, this, SLOT(enableFrameBufferUpdate(bool)), true);
    return true;
}

bool OverlayExport::mapBuffers()
{
    // Widened before multiplying, so the product is not computed in int. YUV takes 2 bytes per
    // pixel and alpha 1: an 800x600 screen needs 960000 and 480000 bytes.
    const size_t pixels = size_t(m_width) * size_t(m_height);

    const std::string yuvName = DeviceRoot::shmName(kYuvName);
    m_yuv.fd = openShared(yuvName);
    if (m_yuv.fd < 0)
        return false;
    CPF_LOG(DEBUG, "OverlayExport") << "Shared buffer fd " << yuvName.c_str() << " = " << m_yuv.fd;
    // Checked before mapping, because mmap() accepts a length beyond the object's end, and a later
    // write to a page past that end would raise SIGBUS.
    if (!validateShmSize(m_yuv.fd, 2 * pixels, yuvName.c_str())) {
        release(m_yuv);
        return false;
    }
    if (!mapBuffer(m_yuv, 2 * pixels))
        return false;

    // If the alpha buffer fails, the YUV mapping stays until the destructor, but the null alpha
    // map keeps updateYUV() from using it.
    const std::string alphaName = DeviceRoot::shmName(kAlphaName);
    m_alpha.fd = openShared(alphaName);
    if (m_alpha.fd < 0)
        return false;
    if (!validateShmSize(m_alpha.fd, pixels, alphaName.c_str())) {
        release(m_alpha);
        return false;
    }
    CPF_LOG(DEBUG, "OverlayExport") << "Shared buffer fd " << alphaName.c_str() << " = " << m_alpha.fd;
    return mapBuffer(m_alpha, pixels);
}

bool OverlayExport::mapBuffer(SharedBuffer &buffer, size_t size)
{
    void *map = ::mmap(nullptr, size, PROT_WRITE, MAP_SHARED, buffer.fd, 0);
    if (map == MAP_FAILED) {
        const int error = errno;
        CPF_LOG(FATAL, "OverlayExport") << "Failed to map shared YUV buffer " << std::strerror(error);
        release(buffer);
        return false;
    }
    buffer.map = static_cast<uchar *>(map);
    buffer.size = size;
    return true;
}

void OverlayExport::release(SharedBuffer &buffer)
{
    if (buffer.map)
        ::munmap(buffer.map, buffer.size);
    if (buffer.fd >= 0)
        ::close(buffer.fd);
    // Resetting to fd -1 and a null map makes a second release() do nothing, as when the
    // destructor runs after a failed setUp().
    buffer = SharedBuffer();
}

bool OverlayExport::validateShmSize(int fd, size_t expected, const char *name)
{
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        CPF_LOG(FATAL, "OverlayExport") << "Failed to stat shared buffer " << name << ", " << std::strerror(error);
        return false;
    }
    const auto size = static_cast<unsigned long long>(st.st_size);
    // The sign is tested first, since a negative size cast to unsigned would pass as a huge one.
    // An object larger than needed is accepted.
    if (st.st_size >= 0 && size >= expected) {
        CPF_LOG(DEBUG, "OverlayExport") << "Shared buffer size " << name << " ok: expected "
                                        << static_cast<unsigned long long>(expected) << " got " << size;
        return true;
    }
    CPF_LOG(FATAL, "OverlayExport") << "Shared buffer " << name << " too small: expected "
                                    << static_cast<unsigned long long>(expected) << " bytes, got "
                                    << static_cast<long long>(st.st_size);
    return false;
}

void OverlayExport::logFramebufferStride(const char *path, const char *label, int width, int height)
{
    const int fd = ::open(DeviceRoot::path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        CPF_LOG(ERROR, "OverlayExport") << "Failed to open " << label << " framebuffer " << path << ": "
                                        << std::strerror(error);
        return;
    }
    fb_fix_screeninfo fixed{};
    fb_var_screeninfo variable{};
    if (::ioctl(fd, FBIOGET_FSCREENINFO, &fixed) != 0) {
        const int error = errno;
        CPF_LOG(ERROR, "OverlayExport") << "FBIOGET_FSCREENINFO failed for " << label << " " << path << ": "
                                        << std::strerror(error);
    } else if (::ioctl(fd, FBIOGET_VSCREENINFO, &variable) != 0) {
        const int error = errno;
        CPF_LOG(ERROR, "OverlayExport") << "FBIOGET_VSCREENINFO failed for " << label << " " << path << ": "
                                        << std::strerror(error);
    } else {
        CPF_LOG(DEBUG, "OverlayExport") << "Framebuffer " << label << " " << path
                                        << " line_length=" << fixed.line_length << " xres=" << variable.xres
                                        << " yres=" << variable.yres << " xres_virtual=" << variable.xres_virtual
                                        << " yres_virtual=" << variable.yres_virtual
                                        << " bpp=" << variable.bits_per_pixel << " expected=" << width << "x" << height;
    }
    ::close(fd);
}

void OverlayExport::updatedFrameBuffer(const QRegion &region)
{
    // One rectangle means one conversion and one report per redraw, at the price of converting
    // what lies between: two small changes in opposite corners convert the whole screen.
    if (m_enabled)
        updateYUV(region.boundingRect());
}

void OverlayExport::enableFrameBufferUpdate(bool enable)
{
    // Redraws that came while the export was off were not converted, so switching it on converts
    // everything once. A repeated true converts nothing.
    if (enable && !m_enabled)
        updateYUV(QRect(0, 0, m_width, m_height));
    m_enabled = enable;
    CPF_LOG(WARN, "OverlayExport") << "Frame buffer update enabled " << enable;
}

void OverlayExport::updateYUV(const QRect &rect)
{
    if (!m_pixels || !m_yuv.map || !m_alpha.map)
        return;
    const int left = rect.left();
    const int top = rect.top();
    const int x0 = left & ~1; // the even column at or left of the region
    // Compared unsigned, so that a negative coordinate is outside as well.
    if (unsigned(x0) >= unsigned(m_width) || unsigned(top) >= unsigned(m_height))
        return;
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The video pipeline takes a pair of pixels as one Y, U, Y, V group, so
    // the region is widened to whole pairs: a drawn column left out would stay
    // stale on the display. Screens are an even number of pixels wide.
    const qint64 end = std::min((qint64(left) + rect.width() + 1) & ~qint64(1), qint64(m_width & ~1));
    // For left 5 and width 4 (columns 5 to 8), x0 is 4 and end is 10, which gives 3 pairs covering
    // columns 4 to 9.
    const int pairs = int((end - x0) / 2);
    const int rows = int(std::min<qint64>(rect.height(), m_height - top));
    if (pairs <= 0)
        return;

    // The screen's rows are bytesPerLine apart, which may be more than its
    // width: the framebuffer's line length is honoured.
    const qsizetype first = qsizetype(top) * m_width + x0;
    // The source steps by the screen's own stride, while the shared buffers are packed at m_width
    // pixels a row. With width 800, top 2 and x0 4, first is 1604, so YUV starts at byte 3208 and
    // alpha at byte 1604.
    OverlayConversion::convertRows(reinterpret_cast<const uint32_t *>(m_pixels + top * m_bytesPerLine) + x0,
        m_bytesPerLine / 4, m_yuv.map + 2 * first, 2 * m_width, m_alpha.map + first, m_width, pairs, rows,
        m_premultiplied);
    // Called after the conversion, so the buffers already hold the new pixels when the change is
    // reported.
    Ctl_MgrIf::Instance()->updateScreen(rect);
}
