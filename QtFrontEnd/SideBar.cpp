#include "SideBar.h"

#include "BatteryWidget.h"

#include <QPaintEvent>
#include <QPainter>

SideBar *SideBar::Instance(QWidget *parent)
{
    static SideBar *const bar = new SideBar(parent);
    return bar;
}

SideBar::SideBar(QWidget *parent)
    : QWidget(parent), m_battery(new BatteryWidget)
{
    m_battery->setParent(this);
}

void SideBar::addWorkflows(Workflows *) {}

void SideBar::setTempAlarm(bool) {}

void SideBar::setFanAlarm(bool) {}

void SideBar::setLtcAlarm(bool) {}

void SideBar::paintEvent(QPaintEvent *event)
{
    // The main window is translucent: a bar is opaque wherever it lies.
    QPainter(this).fillRect(event->rect(), Qt::black);
}
