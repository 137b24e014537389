/*
 * Paints a centred black panel with wrapped white text, hidden until it is made visible. The
 * setters only store their values, so the caller has to repaint. Painting, the bounding rectangle
 * and the cached region all go by panelRect(), which keeps them in agreement.
 */
#include "ProbeDrawing.h"

#include "Veltrin.h"

#include <QPainter>

ProbeDrawing::ProbeDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start), m_regionCache(parent, RegionCache::UpdateBoundingRect)
{
    Drawing::setVisible(false);
    setStealMousePointer(false);
}

void ProbeDrawing::setText(const QString &text)
{
    m_text = text;
}

void ProbeDrawing::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

QRect ProbeDrawing::panelRect() const
{
    const int areaWidth = Veltrin::UltraSoundWidth();
    const int areaHeight = Veltrin::UltraSoundHeight();
    // Both must be 0 to fill the area; a single 0 gives an empty extent that way.
    if (m_width == 0 && m_height == 0)
        return QRect(0, 0, areaWidth, areaHeight);
    // A 400 by 200 panel in an 800 by 600 area lies at (200, 200).
    return QRect((areaWidth - m_width) / 2, (areaHeight - m_height) / 2, m_width, m_height);
}

void ProbeDrawing::subPaint(QPainter &painter)
{
    if (!visible())
        return;
    const QRect panel = panelRect();
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(0, 0, 0));
    painter.drawRect(panel);
    QFont font = painter.font();
    font.setPointSize(30);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(panel, Qt::AlignCenter | Qt::TextWordWrap, m_text);
    m_regionCache.set(boundingRect());
}

// The panel as painted, in the pane's own coordinates, with the outline's
// pixel: hiding the banner repaints exactly what it covered.
QRect ProbeDrawing::boundingRect() const
{
    return panelRect().adjusted(0, 0, 1, 1);
}
