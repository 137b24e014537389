#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegion>

#include <cstddef>

// The overlay as the video pipeline takes it: every region the LCD screen
// redraws is converted from the screen's 32-bit pixels into the shared buffers
// "/fb.yuv" (packed YUV 4:2:2: Y0, U, Y1, V per pixel pair) and "/fb.alpha"
// (one byte per pixel), which the pipeline created and blends over the
// ultrasound image, and the control manager is told which rectangle changed.
// The setting UPDATE_YUVA_BUFFERS switches the export off and on.
//
// The main window owns one and connects the screen's
// frameBufferUpdated(const QRegion &) to updatedFrameBuffer once setUp()
// succeeded. Everything runs on the GUI thread.
class OverlayExport : public QObject
{
    Q_OBJECT

public:
    explicit OverlayExport(QObject *parent = nullptr);
    ~OverlayExport() override;

    // Logs the framebuffer's geometry, maps both shared buffers for a screen of
    // width x height pixels, remembers the screen's pixel memory (rows
    // bytesPerLine apart, in format: ARGB32, its premultiplied form or RGB32)
    // and follows UPDATE_YUVA_BUFFERS, which exports the whole screen at once
    // when it is on. False when a buffer cannot be opened or mapped (logged):
    // the export then stays off for the whole run.
    bool setUp(const char *deviceName, const uchar *pixels, int width, int height, qsizetype bytesPerLine,
        QImage::Format format);

    // Converts rect, widened to whole pixel pairs and cut to the screen, and
    // reports rect as it was drawn to the control manager.
    void updateYUV(const QRect &rect);

    // Whether the shared-memory object fd holds at least expected bytes.
    static bool validateShmSize(int fd, size_t expected, const char *name);
    // Logs the line length and resolutions of a framebuffer device, for
    // diagnosing a screen whose rows are not width pixels apart.
    static void logFramebufferStride(const char *path, const char *label, int width, int height);

    bool exportEnabled() const { return m_enabled; }

public Q_SLOTS:
    void updatedFrameBuffer(const QRegion &region);
    void enableFrameBufferUpdate(bool enable);

private:
    struct SharedBuffer {
        int fd = -1;
        uchar *map = nullptr;
        size_t size = 0;
    };

    bool mapBuffers();
    static bool mapBuffer(SharedBuffer &buffer, size_t size);
    static void release(SharedBuffer &buffer);

    SharedBuffer m_yuv;
    SharedBuffer m_alpha;
    int m_width = 0;
    int m_height = 0;
    const uchar *m_pixels = nullptr;
    qsizetype m_bytesPerLine = 0;
    bool m_premultiplied = false;
    bool m_enabled = false;
};
