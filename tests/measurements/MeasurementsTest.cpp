/*
 * Helpers that compose the screen for pictures, feed pointer moves straight to the drawing host,
 * and count pixels of one colour. The rendered screen is painted over an opaque gradient, which
 * shows wherever the screen is transparent.
 */
#include "MeasurementsTest.h"

#include "FrontEndTest.h"
#include "VideoPane.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

QImage measurementScreen()
{
    const QImage screen = renderScreen();
    QImage image(screen.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient scan(0, 0, image.width(), image.height());
    scan.setColorAt(0, QColor(20, 20, 20));
    scan.setColorAt(0.5, QColor(150, 150, 150));
    scan.setColorAt(1, QColor(20, 20, 20));
    // Covers every pixel, which a new QImage needs because its contents start out undefined.
    painter.fillRect(image.rect(), scan);
    painter.drawImage(0, 0, screen);
    return image;
}

void saveScreen(const QString &name)
{
    savePicture(measurementScreen(), QStringLiteral(SCREENS_DIR), name);
}

void movePointer(VideoPane *pane, const QPoint &point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), pane->mapToGlobal(QPointF(point)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    pane->drawing.mouseMoveEvent(&move);
}

int pixelsOf(const QImage &image, const QRect &rect, const QColor &colour)
{
    // Clipping keeps pixel() within the image; a rectangle wholly outside gives a count of 0.
    const QRect inside = rect.intersected(image.rect());
    const QRgb wanted = colour.rgb() & 0x00ffffffu;
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only fully opaque pixels count, so the blended edges of antialiased lines are left
            // out.
            if (qAlpha(pixel) == 255 && (pixel & 0x00ffffffu) == wanted)
                ++count;
        }
    }
    return count;
}
