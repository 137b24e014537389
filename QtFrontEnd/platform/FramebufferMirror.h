#pragma once

#include <QSize>
#include <QString>

#include <cstddef>

class QImage;
class QRegion;

// The LCD framebuffer ("/dev/fb1") as a copy of the composed screen. It is
// used only when the device exists under the device root and matches the
// screen: a framebuffer device with the screen's resolution at 32 bits per
// pixel, or a plain file of exactly width x height x 4 bytes standing in for
// one. Anything else leaves the mirror closed and the screen lives in memory
// only.
//
// The screen composes premultiplied pixels (painting is much faster that
// way); the framebuffer holds straight ARGB32 words, alpha in bits 24-31,
// which is what the display hardware and the overlay's colour conversion
// expect.
class FramebufferMirror
{
public:
    FramebufferMirror() = default;
    ~FramebufferMirror();

    FramebufferMirror(const FramebufferMirror &) = delete;
    FramebufferMirror &operator=(const FramebufferMirror &) = delete;

    // Maps devicePath (a device path such as "/dev/fb1", looked up under the
    // device root) for a screen of the given size. False when it is missing
    // or does not match; the reason is logged.
    bool open(const QString &devicePath, const QSize &size);
    void close();

    bool isOpen() const { return m_base != nullptr; }
    // Bytes from one row to the next in the framebuffer.
    int stride() const { return m_stride; }

    // Copies the region (clipped to the screen) from the premultiplied ARGB32
    // screen image into the framebuffer as straight ARGB32.
    void write(const QImage &screen, const QRegion &region);

private:
    int m_fd = -1;
    void *m_map = nullptr;
    size_t m_mapLength = 0;
    unsigned char *m_base = nullptr; // the visible screen's first pixel
    int m_stride = 0;
    QSize m_size;
};
