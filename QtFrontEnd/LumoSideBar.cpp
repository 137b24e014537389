#include "LumoSideBar.h"

#include <QPaintEvent>
#include <QPainter>

LumoSideBar *LumoSideBar::Instance(QWidget *parent)
{
    static LumoSideBar *const panel = new LumoSideBar(parent);
    return panel;
}

LumoSideBar::LumoSideBar(QWidget *parent) : QWidget(parent)
{
}

void LumoSideBar::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(event->rect(), Qt::black);
}
