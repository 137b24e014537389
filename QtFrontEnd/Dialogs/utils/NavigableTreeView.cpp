#include "NavigableTreeView.h"

#include <QApplication>
#include <QKeyEvent>

NavigableTreeView::NavigableTreeView() : QTreeView(nullptr)
{
    setAllColumnsShowFocus(true);
    // Every row is one line of text: the view need not measure each one.
    setUniformRowHeights(true);
    qApp->installEventFilter(this);
}

bool NavigableTreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == this)
        return specialKeyPressEvent(static_cast<QKeyEvent *>(event));
    return false;
}

bool NavigableTreeView::specialKeyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Right && key != Qt::Key_Left)
        return false;
    QAbstractItemModel *rows = model();
    if (!rows)
        return true;
    const QModelIndex current = currentIndex();
    // A model that reads its rows as they are scrolled into view has read
    // the next page once the current row, scrolled to, is the last one.
    const int row = current.isValid() ? current.row() + (key == Qt::Key_Right ? 1 : -1) : 0;
    const QModelIndex next = rows->index(row, 0, rootIndex());
    if (next.isValid())
        setCurrentIndex(next);
    return true;
}

QItemSelectionModel::SelectionFlags NavigableTreeView::selectionCommand(
    const QModelIndex &index, const QEvent *event) const
{
    if (selectionMode() == NoSelection)
        return QTreeView::selectionCommand(index, event);
    // In multi-selection every row stepped onto would stay highlighted,
    // while the keys act on the current row alone: the row made current is
    // the one row highlighted.
    const QItemSelectionModel::SelectionFlags rows =
        selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | rows;
}
