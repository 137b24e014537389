#pragma once

#include <QTreeWidget>

// A tree for the keypad: Left and Right step to the item above and below,
// before the tree's own key handling sees them (which would fold and unfold
// branches instead).
class NavigableTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    NavigableTreeWidget();

    bool eventFilter(QObject *watched, QEvent *event) override;
    // True for Left and Right, also when there was nowhere to go.
    bool specialKeyPressEvent(QKeyEvent *event);
};
