#pragma once

#include <QTreeView>

// A list over a model for the keypad: Left and Right step to the row above
// and below, before the view's own key handling sees them.
class NavigableTreeView : public QTreeView
{
    Q_OBJECT

public:
    NavigableTreeView();

    bool eventFilter(QObject *watched, QEvent *event) override;
    // True for Left and Right, also when there was nowhere to go.
    bool specialKeyPressEvent(QKeyEvent *event);
};
