#pragma once

#include "HardwareMonitorSim.h"

#include <QFile>
#include <QImage>
#include <QRasterWindow>
#include <QTimer>

// The unit's display for a person at a desk: the front end's composed screen,
// as it mirrors it into the LCD framebuffer ("/dev/fb1" under the device
// root, a plain file of width x height x 4 bytes, straight ARGB32), blended
// over a stand-in ultrasound image as the video pipeline blends the overlay.
// Keys pressed in the window go to the front end as the hardware monitor's
// key codes and status records (DeskKeypad).
class ScreenViewer : public QRasterWindow
{
public:
    // framebuffer: the file the front end mirrors its screen into.
    ScreenViewer(const QString &framebuffer, const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mapFramebuffer();

    QSize m_size;
    QFile m_framebuffer;
    uchar *m_pixels = nullptr;
    QImage m_image;
    QTimer m_refresh;
    sim::HardwareMonitorSim m_monitor;
};

// Creates path (and its folder) as a zero-filled framebuffer of the screen's
// size unless it already is one; false when that fails.
bool createFramebufferFile(const QString &path, const QSize &size);
