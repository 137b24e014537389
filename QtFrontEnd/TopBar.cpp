#include "TopBar.h"

#include <QPaintEvent>
#include <QPainter>

TopBar::TopBar()
    : QWidget(nullptr)
{
}

void TopBar::paintEvent(QPaintEvent *event)
{
    // The main window is translucent: a bar is opaque wherever it lies.
    QPainter(this).fillRect(event->rect(), Qt::black);
}
