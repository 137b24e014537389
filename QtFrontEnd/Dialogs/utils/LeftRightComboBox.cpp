#include "LeftRightComboBox.h"

#include <QKeyEvent>

LeftRightComboBox::LeftRightComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void LeftRightComboBox::keyPressEvent(QKeyEvent *event)
{
    int index;
    if (event->key() == Qt::Key_Right)
        index = qMin(currentIndex() + 1, count() - 1);
    else if (event->key() == Qt::Key_Left)
        index = qMax(currentIndex() - 1, 0);
    else {
        QComboBox::keyPressEvent(event);
        return;
    }
    setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(itemText(index));
    event->accept();
}
