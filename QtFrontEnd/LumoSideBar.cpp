#include "LumoSideBar.h"

#include <QPaintEvent>
#include <QPainter>

// Placeholder bodies: the pages come with the panel itself.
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

QLabel *LumoSideBar::label(Page) const
{
    return nullptr;
}
void LumoSideBar::setStackedVisible(bool)
{
}
void LumoSideBar::clearAllMeasurements()
{
}
void LumoSideBar::clearSelectedMeas(int)
{
}
void LumoSideBar::clearKeyedMeas(const QString &)
{
}
void LumoSideBar::clearDistMeas()
{
}
void LumoSideBar::clearAreaMeas()
{
}
void LumoSideBar::clearSelectedDistMeas(int)
{
}
void LumoSideBar::clearSelectedAreaMeas(int)
{
}
void LumoSideBar::changeStackedIndex(int)
{
}
void LumoSideBar::setDistMeas(QString &)
{
}
void LumoSideBar::setAreaMeas(QString)
{
}
void LumoSideBar::setlaloMeasure(QString)
{
}
void LumoSideBar::setlesionMeasure(QString)
{
}
void LumoSideBar::setTeichholzMeasure(QString)
{
}
void LumoSideBar::setPercentDiff(QString)
{
}
void LumoSideBar::setPercentChange(QString)
{
}
