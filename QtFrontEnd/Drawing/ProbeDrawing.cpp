#include "ProbeDrawing.h"

#include "Veltrin.h"

#include <QPainter>

ProbeDrawing::ProbeDrawing(QWidget *parent, QPoint start) : Drawing(parent, start)
{
    setVisible(false);
}

void ProbeDrawing::setText(const QString &text)
{
    m_text = text;
}

void ProbeDrawing::setSize(int width, int height)
{
    m_size = QSize(width, height);
}

void ProbeDrawing::subPaint(QPainter &painter)
{
    const int areaWidth = Veltrin::UltraSoundWidth();
    const int areaHeight = Veltrin::UltraSoundHeight();
    QRect panel(0, 0, areaWidth, areaHeight);
    if (!m_size.isNull())
        panel = QRect(
            (areaWidth - m_size.width()) / 2, (areaHeight - m_size.height()) / 2, m_size.width(), m_size.height());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawRect(panel);
    QFont font = painter.font();
    font.setPointSize(30);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(panel, Qt::AlignCenter | Qt::TextWordWrap, m_text);
}
