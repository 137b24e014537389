#pragma once

#include <QComboBox>

// A combo box for the keypad: Left and Right choose the previous and the
// next item directly, without opening the list, and count as the user's
// choice (activated) even at either end.
class LeftRightComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LeftRightComboBox(QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
