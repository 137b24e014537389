/*
 * Turns a left press beside the handle into a jump to that value, and announces key presses once
 * the base slider has handled them.
 */
#include "ClickableSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

ClickableSlider::ClickableSlider(Qt::Orientation orientation) : QSlider(orientation, nullptr)
{
}

void ClickableSlider::mousePressEvent(QMouseEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int x = int(event->position().x());
    // A slider not laid out yet has no width to measure the press against.
    if (event->button() == Qt::LeftButton && !handle.contains(event->position().toPoint()) && width() > 0) {
        // Multiplying before dividing keeps the fraction until the end: range 0 to 200, width 100
        // and x 25 give 50.
        setValue(minimum() + (maximum() - minimum()) * x / width());
        event->accept();
    }
    QSlider::mousePressEvent(event);
}

void ClickableSlider::keyPressEvent(QKeyEvent *event)
{
    QAbstractSlider::keyPressEvent(event);
    Q_EMIT keyPressed(event->key());
}
