#include "LeftRightComboBox.h"

#include <QKeyEvent>

LeftRightComboBox::LeftRightComboBox(QWidget *parent) : QComboBox(parent)
{
}

bool LeftRightComboBox::itemEnabled(int index) const
{
    return model()->flags(model()->index(index, modelColumn(), rootModelIndex())).testFlag(Qt::ItemIsEnabled);
}

int LeftRightComboBox::enabledFrom(int from, int step) const
{
    for (int index = from; index >= 0 && index < count(); index += step) {
        if (itemEnabled(index))
            return index;
    }
    return -1;
}

void LeftRightComboBox::keyPressEvent(QKeyEvent *event)
{
    int index;
    switch (event->key()) {
    case Qt::Key_Right: index = enabledFrom(currentIndex() + 1, 1); break;
    case Qt::Key_Left:
        index = currentIndex() > 0 ? enabledFrom(currentIndex() - 1, -1) : -1;
        // Without a choice yet, Left starts at the first item as Right does.
        if (currentIndex() < 0)
            index = enabledFrom(0, 1);
        break;
    default: QComboBox::keyPressEvent(event); return;
    }
    // At either end (or with nothing further that may be chosen) the choice
    // stays, and still counts as the user's.
    if (index < 0)
        index = currentIndex();
    event->accept();
    if (index < 0)
        return;
    setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(itemText(index));
}
