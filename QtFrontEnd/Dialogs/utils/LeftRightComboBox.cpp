#include "LeftRightComboBox.h"

#include <QKeyEvent>

LeftRightComboBox::LeftRightComboBox(QWidget *parent) : QComboBox(parent)
{
}

void LeftRightComboBox::keyPressEvent(QKeyEvent *event)
{
    int index;
    switch (event->key()) {
    case Qt::Key_Right: index = qMin(currentIndex() + 1, count() - 1); break;
    case Qt::Key_Left: index = qMax(currentIndex() - 1, 0); break;
    default: QComboBox::keyPressEvent(event); return;
    }
    setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(itemText(index));
    event->accept();
}
