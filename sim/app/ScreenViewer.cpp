#include "ScreenViewer.h"

#include "DeskKeypad.h"
#include "Veltrin.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>

namespace {
constexpr int kRefreshMs = 40;

// A sector of grey speckle in the image area, where the ultrasound image
// would be.
QImage standInUltrasound(const QSize &size, const QRect &area)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF apex(area.center().x(), area.top());
    const qreal radius = area.height() * 0.95;
    QRadialGradient shade(apex, radius);
    shade.setColorAt(0.0, QColor(40, 40, 40));
    shade.setColorAt(0.3, QColor(140, 140, 140));
    shade.setColorAt(0.65, QColor(90, 90, 90));
    shade.setColorAt(1.0, QColor(20, 20, 20));
    QPainterPath sector(apex);
    sector.arcTo(QRectF(apex.x() - radius, apex.y() - radius, 2 * radius, 2 * radius), 240, 60);
    sector.closeSubpath();
    painter.fillPath(sector, shade);
    // Speckle: darken random points inside the sector (a fixed seed, so the
    // picture is the same every run).
    QRandomGenerator random(1);
    painter.setClipPath(sector);
    painter.setPen(QPen(QColor(0, 0, 0, 80), 2));
    for (int i = 0; i < area.width() * area.height() / 20; ++i)
        painter.drawPoint(QPointF(area.left() + random.bounded(area.width()), area.top() + random.bounded(area.height())));
    return image;
}
} // namespace

bool createFramebufferFile(const QString &path, const QSize &size)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (QFileInfo(path).size() == bytes)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(bytes);
}

ScreenViewer::ScreenViewer(const QString &framebuffer, const QSize &size)
    : m_size(size), m_framebuffer(framebuffer)
{
    setTitle(QStringLiteral("Veltrin (veltrin-devsim)"));
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    mapFramebuffer();
    connect(&m_refresh, &QTimer::timeout, this, [this] { update(); });
    m_refresh.start(kRefreshMs);
}

void ScreenViewer::mapFramebuffer()
{
    if (!m_framebuffer.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "veltrin-devsim: cannot open the screen %s\n", qPrintable(m_framebuffer.fileName()));
        return;
    }
    m_pixels = m_framebuffer.map(0, m_framebuffer.size());
    if (m_pixels)
        m_image = QImage(m_pixels, m_size.width(), m_size.height(), m_size.width() * 4, QImage::Format_ARGB32);
}

void ScreenViewer::paintEvent(QPaintEvent *)
{
    static const QImage background = standInUltrasound(
        m_size, QRect(Veltrin::UltraSoundX(), Veltrin::UltraSoundY(), Veltrin::UltraSoundWidth(), Veltrin::UltraSoundHeight()));
    QPainter painter(this);
    painter.drawImage(0, 0, background);
    if (!m_image.isNull())
        painter.drawImage(0, 0, m_image);
}

void ScreenViewer::keyPressEvent(QKeyEvent *event)
{
    const sim::DeskKeypad::Action action =
        sim::DeskKeypad::translate(event->key(), event->modifiers(), event->text());
    switch (action.kind) {
    case sim::DeskKeypad::KEY:
        m_monitor.sendKey(action.code);
        break;
    case sim::DeskKeypad::RECORD:
        m_monitor.sendRecord(action.code, action.value);
        break;
    case sim::DeskKeypad::NONE:
        break;
    }
}
