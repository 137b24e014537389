#include "ProbeDrawing.h"

ProbeDrawing::ProbeDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start)
{
}

void ProbeDrawing::setText(const QString &text) { m_text = text; }

void ProbeDrawing::setSize(int width, int height) { m_size = QSize(width, height); }
