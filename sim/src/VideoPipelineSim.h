#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace sim {

// The start of the video pipeline as the front end meets it: it creates the
// shared overlay buffers "/fb.yuv" (2 bytes a pixel) and "/fb.alpha" (1 byte
// a pixel) of the LCD's size, and releases the front end's start-up by
// writing "RUN" into the FIFO "/tmp/qtstartup" once the front end has made it.
// It shows what the display would: a grey-scale sector scan with the front
// end's overlay blended over it.
class VideoPipelineSim
{
public:
    VideoPipelineSim(int width, int height);
    ~VideoPipelineSim();
    VideoPipelineSim(const VideoPipelineSim &) = delete;
    VideoPipelineSim &operator=(const VideoPipelineSim &) = delete;

    // Creates (or resizes) both shared-memory objects, zero-filled.
    bool createBuffers();
    void removeBuffers();

    // Writes text into the start-up FIFO as soon as a reader has it open;
    // runs on its own thread until written or cancelled. "RUN" releases the
    // front end; other text is what a confused writer might send.
    void releaseStartup(const QByteArray &text = "RUN");
    bool waitReleased(int timeoutMs);

    QString yuvName() const;
    QString alphaName() const;

    // Where the pipeline places the scan on the display: the front end's
    // image area. The whole display unless set.
    void setImageArea(const QRect &area);
    QRect imageArea() const { return m_imageArea; }

    // The display without overlay: a sector scan as a B-mode probe gives it,
    // a fan from the top centre of the image area, speckled tissue with a few
    // brighter layers and a dark cyst, fading with depth, black outside the
    // fan. The same every time (made once).
    QImage ultrasoundImage() const;

    // The display: the overlay read back from "/fb.yuv" and "/fb.alpha",
    // turned back into RGB (BT.601, video range) and blended over the scan by
    // its alpha byte, 0 showing the scan and 255 the overlay. A null image
    // when the buffers cannot be read.
    QImage compose() const;
    // Drawn into the scan before the overlay is blended over it, as the
    // control manager draws into the image it sends (null: nothing).
    void setScanDecoration(std::function<void(QImage &)> decoration) { m_decoration = std::move(decoration); }
    bool writePng(const QString &file) const;

private:
    int m_width;
    int m_height;
    QRect m_imageArea;
    mutable QImage m_scan;
    std::function<void(QImage &)> m_decoration;
    std::thread m_writer;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_released{false};
};

} // namespace sim
