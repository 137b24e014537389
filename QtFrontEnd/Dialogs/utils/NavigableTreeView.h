#pragma once

#include <QTreeView>

// A list over a model for the keypad: Left and Right step to the row above
// and below, before the view's own key handling sees them. The keys act on
// the current row alone, so that row is the one row drawn highlighted,
// whatever the selection mode.
class NavigableTreeView : public QTreeView
{
    Q_OBJECT

public:
    NavigableTreeView();

    bool eventFilter(QObject *watched, QEvent *event) override;
    // True for Left and Right, also when there was nowhere to go.
    bool specialKeyPressEvent(QKeyEvent *event);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex &index, const QEvent *event = nullptr) const override;
};
