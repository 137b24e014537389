/*
 * Sees the key presses of the whole application but acts only on those sent to the tree itself,
 * turning Left and Right into steps through the items in their displayed order.
 */
#include "NavigableTreeWidget.h"

#include <QApplication>
#include <QKeyEvent>

NavigableTreeWidget::NavigableTreeWidget() : QTreeWidget(nullptr)
{
    setAllColumnsShowFocus(true);
    qApp->installEventFilter(this);
}

bool NavigableTreeWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == this)
        return specialKeyPressEvent(static_cast<QKeyEvent *>(event));
    return false;
}

bool NavigableTreeWidget::specialKeyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Right && key != Qt::Key_Left)
        return false;
    QTreeWidgetItem *current = currentItem();
    QTreeWidgetItem *next = nullptr;
    // With nothing current, either key starts at the first top-level item; in an empty tree next
    // stays null.
    if (!current)
        next = topLevelItem(0);
    else if (key == Qt::Key_Right)
        next = itemBelow(current);
    else
        next = itemAbove(current);
    if (next)
        setCurrentItem(next);
    return true;
}
