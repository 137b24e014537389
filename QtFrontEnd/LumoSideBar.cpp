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

// The panel lists no measurements yet: nothing to clear.
void LumoSideBar::clearAllMeasurements()
{
}

void LumoSideBar::clearSelectedMeas(int)
{
}
